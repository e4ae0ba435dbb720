# The user's number, date and time formats (target quorvel_client_locale).

set(_qcl_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(quorvel_client_locale STATIC ${_qcl_dir}/src/locale/QelLocale.cpp)
target_include_directories(quorvel_client_locale PUBLIC ${_qcl_dir}/include)
target_link_libraries(quorvel_client_locale PUBLIC quorvel_client_base)
