# The setup wizard window and its component (quorvel_wizard_wx) over
# quorvel_wizard_core.
set(_qkw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_wizard_wx STATIC ${_qkw_dir}/src/KiroWizardForm.cpp
  ${_qkw_dir}/src/KiroWizardHeadings.cpp
  ${_qkw_dir}/src/KiroWizardLink.cpp
  ${_qkw_dir}/src/KiroWizardDialog.cpp
  ${_qkw_dir}/src/KiroWizardPage.cpp
  ${_qkw_dir}/src/KiroWizardIntroPage.cpp
  ${_qkw_dir}/src/KiroWizardLoggerPage.cpp
  ${_qkw_dir}/src/KiroWizardConnTypePage.cpp
  ${_qkw_dir}/src/KiroWizardComPortPage.cpp
  ${_qkw_dir}/src/KiroWizardPhoneModemPage.cpp
  ${_qkw_dir}/src/KiroWizardTapiLinePage.cpp
  ${_qkw_dir}/src/KiroWizardTapiSettingsPage.cpp
  ${_qkw_dir}/src/KiroWizardQelPhonePage.cpp
  ${_qkw_dir}/src/KiroWizardIPPortPage.cpp
  ${_qkw_dir}/src/KiroWizardNX221Page.cpp
  ${_qkw_dir}/src/KiroWizardNX213Page.cpp
  ${_qkw_dir}/src/KiroWizardNX205Page.cpp
  ${_qkw_dir}/src/KiroWizardSettingsPage.cpp
  ${_qkw_dir}/src/KiroWizardSecurityPage.cpp
  ${_qkw_dir}/src/KiroWizardSummaryPage.cpp
  ${_qkw_dir}/src/KiroWizardEstablishPage.cpp
  ${_qkw_dir}/src/KiroWizardSucceededPage.cpp
  ${_qkw_dir}/src/KiroWizardFailedPage.cpp
  ${_qkw_dir}/src/KiroWizardClockPage.cpp
  ${_qkw_dir}/src/KiroWizardProgramPage.cpp
  ${_qkw_dir}/src/KiroWizardTablesPage.cpp
  ${_qkw_dir}/src/KiroWizardFSAreasPage.cpp
  ${_qkw_dir}/src/KiroWizardSchedulePage.cpp
  ${_qkw_dir}/src/KiroWizardRetriesPage.cpp
  ${_qkw_dir}/src/KiroWizardCompletePage.cpp)
target_include_directories(quorvel_wizard_wx PUBLIC ${_qkw_dir}/include)
target_link_libraries(quorvel_wizard_wx PUBLIC quorvel_wizard_core quorvel_frame_wx quorvel_netmap_wx quorvel_commfailed_wx
  quorvel_collect_wx)
qel_wx_target(quorvel_wizard_wx)

# The main window's Add Datalogger and Edit Datalogger Setup commands.
target_link_libraries(quorvel_main_wx PUBLIC quorvel_wizard_wx)
