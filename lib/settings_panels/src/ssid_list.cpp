#include "qel/settings_panels/ssid_list.h"
#include "qel/core/strings.h"

#include "qel/settings_panels/panel_rules.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace DlgDevorraSsidHelpers {

RecordLayout make_layout(uint32_t width, int64_t ssid_pos, int64_t dbm_pos, int64_t encrypted_pos) {
  auto inside = [width](int64_t pos) { return pos >= 0 && pos < int64_t(width); };
  if (width == 0 || !inside(ssid_pos) || !inside(dbm_pos) || !inside(encrypted_pos))
    throw std::invalid_argument("invalid pick setting specified");
  return RecordLayout{width, uint32_t(ssid_pos), uint32_t(dbm_pos), uint32_t(encrypted_pos)};
}

std::optional<std::vector<SsidRecord>> read_records(const Qel::Devorra::Setting& pick, const RecordLayout& layout) {
  std::vector<SsidRecord> records;
  try {
    for (uint32_t b = 0; b + layout.width <= pick.size(); b += layout.width) {
      SsidRecord r;
      r.name = pick.get_comp_text(b + layout.ssid_pos);
      r.encrypted = pick.get_comp_int4(b + layout.encrypted_pos) != 0;
      r.dbm = float(pick.get_comp_float(b + layout.dbm_pos));
      records.push_back(std::move(r));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return records;
}

void merge(std::deque<ServiceHandle>& list, const std::vector<SsidRecord>& records) {
  for (ServiceHandle& s : list) {
    s->seen = false;
    s->dbm = -FLT_MAX;
  }
  for (const SsidRecord& r : records) {
    ServiceHandle found;
    for (ServiceHandle& s : list)
      if (Qel::same_ignoring_case(s->ssid, r.name)) {
        found = s;
        break;
      }
    if (!found) {
      found = ServiceHandle(new service_type{r.name, -FLT_MAX, false, false});
      list.push_back(found);
    }
    if (!found->seen || r.dbm > found->dbm) found->dbm = r.dbm;
    found->encrypted = r.encrypted;
    found->seen = true;
  }
  std::erase_if(list, [](const ServiceHandle& s) { return !s->seen; });
}

int signal_arcs(float dbm) {
  if (std::isnan(dbm)) return 0;
  if (dbm >= -50) return 4;
  if (dbm >= -60) return 3;
  if (dbm >= -70) return 2;
  if (dbm >= -80) return 1;
  return 0;
}

std::string level_text(float dbm) {
  std::ostringstream out;
  out << dbm << " dBm";
  return out.str();
}

PickerSchedule::PickerSchedule(std::function<void()> scan, std::function<void()> poll)
    : do_scan(std::move(scan)), do_poll(std::move(poll)) {}

PickerSchedule::~PickerSchedule() {
  if (timer) qel::platform::main_loop().cancel(timer);
}

void PickerSchedule::start() {
  interval = 100;
  arm();
}

void PickerSchedule::arm() {
  timer = qel::platform::main_loop().schedule(interval, [this] {
    timer = 0;
    tick();
  });
}

void PickerSchedule::tick() {
  if (interval >= 1000) {
    arm();
    start_poll();
  } else {
    interval = 1000;
    arm();
    start_scan();
  }
}

void PickerSchedule::refresh() { start_scan(); }

void PickerSchedule::start_scan() {
  if (scanning) return;
  scanning = true;
  do_scan();
}

void PickerSchedule::start_poll() {
  if (polling || scanning) return;
  polling = true;
  do_poll();
}

void PickerSchedule::scan_complete() {
  scanning = false;
  start_poll();
}

void PickerSchedule::poll_complete() { polling = false; }

}  // namespace DlgDevorraSsidHelpers
