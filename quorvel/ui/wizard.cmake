# The setup wizard's logic without widgets (quorvel_wizard_core): pages and
# navigation, ini files, the server's defaults, the wizard's own link; tested
# on the headless loop.
add_library(quorvel_wizard_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/SetupWizard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/WizardSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/WizardConnect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/WizardApply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/WizardSession.cpp
)
target_include_directories(quorvel_wizard_core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_wizard_core PUBLIC quorvel_main_core quorvel_discovery qel_mainloop)

# Fuzz entry point of the default-settings reader; the tests replay its
# corpus (fuzz/corpus/wizard_defaults).
add_library(quorvel_wizard_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/wizard_fuzz.cpp)
target_include_directories(quorvel_wizard_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_wizard_fuzz PUBLIC quorvel_wizard_core)
qel_fuzzer(quorvel_wizard_fuzz_defaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_wizard.cpp
  LIBS quorvel_wizard_fuzz CORPUS quorvel/ui/fuzz/corpus/wizard_defaults)
