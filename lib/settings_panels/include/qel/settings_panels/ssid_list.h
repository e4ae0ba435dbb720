// The Wi-Fi picker's logic: the pick setting's records merged into one
// entry per network name, the signal icon of a level, and the scan and poll
// timing over the main loop (a scan 100 ms after opening, then a read every
// second).
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/device_config/setting.h"
#include "qel/platform/mainloop.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DlgDevorraSsidHelpers {

struct service_type {
  std::string ssid;
  float dbm;
  bool seen = false;
  bool encrypted = false;
};
using ServiceHandle = Qel::SharedPtr<service_type>;

// One record of the pick setting.
struct SsidRecord {
  std::string name;
  float dbm;
  bool encrypted;
};

// The offsets of name, level and encrypted flag inside one record, checked
// against the pick setting's record width when they are made.
struct RecordLayout {
  uint32_t width = 0;
  uint32_t ssid_pos = 0;
  uint32_t dbm_pos = 0;
  uint32_t encrypted_pos = 0;
};
// std::invalid_argument "invalid pick setting specified" when an offset is
// not inside a record (or a record has no components).
RecordLayout make_layout(uint32_t width, int64_t ssid_pos, int64_t dbm_pos, int64_t encrypted_pos);

// The records the setting holds now; none when a component does not convert
// (the caller then keeps its list as it is).
std::optional<std::vector<SsidRecord>> read_records(const Qel::Devorra::Setting& pick, const RecordLayout& layout);

// Merges one read into the list: the strongest level and the last
// encrypted flag per name (case ignored, first spelling kept), networks no
// longer reported dropped, new ones appended.
void merge(std::deque<ServiceHandle>& list, const std::vector<SsidRecord>& records);

// Icons: 4 ... 1 arcs, 0 none (below -80, unknown, not a number).
int signal_arcs(float dbm);
// The level as the list shows it ("-67 dBm").
std::string level_text(float dbm);

// The picker's timing and its two outstanding commands.
class PickerSchedule {
public:
  // scan and poll start the device commands; their completions must call
  // scan_complete and poll_complete.
  PickerSchedule(std::function<void()> scan, std::function<void()> poll);
  ~PickerSchedule();
  PickerSchedule(const PickerSchedule&) = delete;
  PickerSchedule& operator=(const PickerSchedule&) = delete;

  // Starts the timer at 100 ms.
  void start();
  void refresh();  // the Refresh button: a scan now
  void scan_complete();
  void poll_complete();
  bool is_scanning() const { return scanning; }
  bool is_polling() const { return polling; }
  uint32_t get_interval() const { return interval; }

private:
  void arm();
  void tick();
  void start_scan();
  void start_poll();

  std::function<void()> do_scan;
  std::function<void()> do_poll;
  qel::platform::TimerId timer = 0;
  uint32_t interval = 100;
  bool scanning = false;
  bool polling = false;
};

}  // namespace DlgDevorraSsidHelpers
