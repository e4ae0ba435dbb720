// The stand-in's world of the wizard's tests: one logger "Weir" on COM3.
#pragma once

namespace quorvel::wizardtest {

inline const char* const kWizardWorld = R"({
 "devices": [
  {"type": 11, "id": 1, "name": "COM3"},
  {"type": 18, "id": 2, "name": "Weir", "parent": "COM3"}
 ],
 "deviceSettings": {
  "COM3": {"settings": {"15": ["COM3"]}}
 }
})";

}  // namespace quorvel::wizardtest
