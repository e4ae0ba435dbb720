#include "trellangraph/frame_logic.h"
#include "qel/core/strings.h"

#include "qel/core/command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace TrellanGraph {

namespace {

const char* const start_option_names[] = {"Server", "WorkDir", "User", "Password", "write-strings"};

}  // namespace

StartOptions parse_start_options(const std::string& command_line) {
  // Option names are matched without regard to case: the parser sees each
  // name written as it is declared.
  std::string line;
  std::size_t i = 0;
  while (i < command_line.size()) {
    const bool at_option = command_line.compare(i, 2, "--") == 0 &&
                           (i == 0 || std::isspace(static_cast<unsigned char>(command_line[i - 1])) != 0);
    if (!at_option) {
      line += command_line[i++];
      continue;
    }
    std::size_t end = command_line.find_first_of("=: \t\r\n", i + 2);
    if (end == std::string::npos) end = command_line.size();
    std::string name = command_line.substr(i + 2, end - i - 2);
    for (const char* known : start_option_names)
      if (Qel::same_ignoring_case(name, known)) name = known;
    line += "--" + name;
    i = end;
  }
  Qel::CommandLine parser;
  for (const char* name : start_option_names) parser.add_expected_option(name);
  parser.parse_command_line(line.c_str());
  StartOptions options;
  StrAsc value;
  if (parser.get_option_value("write-strings", value)) {
    options.write_strings = true;
    options.strings_dir = value.to_string();
  }
  if (parser.get_option_value("Server", value)) {
    options.server = value.to_string();
    options.login_given = true;
  }
  if (parser.get_option_value("User", value)) {
    options.user = value.to_string();
    options.login_given = true;
  }
  if (parser.get_option_value("Password", value)) {
    options.password = value.to_string();
    options.password_given = true;
    options.login_given = true;
  }
  return options;
}

void record_start_login(Qel::LoginManager& logins, const StartOptions& options) {
  if (!options.login_given) return;
  logins.load();
  logins.set_login(StrAsc(options.server.c_str()), StrUni(options.user.c_str(), true),
                   StrUni(options.password.c_str(), true), true, true);
}

std::string log_file_line(const std::string& time, const std::string& message) {
  std::string line = "\"" + time + "\",\"";
  for (char c : message) {
    if (c == '"') line += '"';
    line += c;
  }
  line += "\"\n";
  return line;
}

bool log_needs_refit(const std::string& message, int32& longest) {
  bool refit = message.find('\n') != std::string::npos;
  const int32 length = int32(std::min<std::size_t>(message.size(), 0x7fffffff));
  if (length > longest) {
    longest = length;
    refit = true;
  }
  return refit;
}

uint16 security_code_from_text(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  uint64 value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = (value * 10 + uint64(text[i] - '0')) & 0xFFFFFFFFFFFFull;
  return uint16(value & 0xFFFF);
}

std::optional<double> parse_zoom_text(const std::string& text) {
  std::string number = text;
  const std::size_t percent = number.rfind('%');
  if (percent != std::string::npos) number.erase(percent);
  // Blanks may lead the number, as for strtod; none may follow it.
  if (number.empty() || std::isspace(static_cast<unsigned char>(number.back()))) return std::nullopt;
  std::istringstream in(number);
  in.imbue(std::locale::classic());
  double value = 0;
  if (!(in >> value) || !in.eof()) return std::nullopt;
  if (!std::isfinite(value) || value <= 0 || !std::isfinite(value / 100)) return std::nullopt;
  return value / 100;
}

std::string zoom_text(double scale) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(0);
  out << scale * 100 << "%";
  return out.str();
}

int32 width_for_toolbar(int32 width, int32 toolbar_width, int32 frame_width, int32 screen_width) {
  const int64 needed = int64(toolbar_width) + std::max<int32>(frame_width, 0);
  if (toolbar_width <= 0 || needed <= width) return width;
  if (screen_width > 0 && needed > screen_width) return std::max(width, screen_width);
  return int32(needed);
}

std::string menu_label(const std::string& name) {
  std::string label;
  for (char c : name) {
    if (c == '&') label += '&';
    label += c;
  }
  return label;
}

std::optional<int> network_item_index(int id, const std::vector<std::string>& routers,
                                      const std::string& item_label) {
  if (id < network_item_first_id || id > network_item_last_id) return std::nullopt;
  const std::size_t index = std::size_t(id - network_item_first_id);
  if (index >= routers.size() || routers[index] != item_label) return std::nullopt;
  return int(index);
}

std::vector<NodeMenuEntry> node_menu_entries(uint32 access_level, bool can_verify, bool server_node,
                                             bool locked) {
  std::vector<NodeMenuEntry> entries;
  auto add = [&](int id, uint32 text, uint32 threshold) {
    entries.push_back({id, text, access_level >= threshold});
  };
  add(cmd_edit_settings, 4, 3000);
  add(cmd_ping_node, 5, 2000);
  if (can_verify) add(cmd_verify_routing_table, 6, 4000);
  add(cmd_reset_node, 7, 4000);
  if (server_node) {
    entries.push_back({});
    add(cmd_change_address, 8, 4000);
    add(cmd_search_neighbours, 9, 2000);
    add(cmd_broadcast_reset, 10, 4000);
  }
  if (locked) {
    entries.push_back({});
    add(cmd_unlock_position, 11, 0);
  }
  return entries;
}

bool server_can_verify(const Qel::VersionNumber& version) { return !(version < Qel::VersionNumber("1.3.6.5")); }

uint32 broadcast_reset_text(uint32 outcome) { return outcome >= 1 && outcome <= 8 ? 30 + outcome : 39; }

uint32 server_address_text(uint32 outcome) { return outcome >= 1 && outcome <= 9 ? 47 + outcome : 57; }

uint32 device_address_text(uint32 outcome) {
  static const uint32 texts[] = {57, 48, 50, 58, 49, 51, 52, 53, 54, 55, 56};
  return outcome <= 10 ? texts[outcome] : 57;
}

Route find_route(const GraphModel& model, uint16 start, uint16 end) {
  Route route;
  if (start == 0 || end == 0) return route;
  struct Candidate {
    bool visited = false;
    uint16 predecessor = 0;
    uint32 distance = std::numeric_limits<uint32>::max();
  };
  std::map<uint16, Candidate> candidates;  // ordered by address
  for (const GraphNode& node : model.nodes())
    if (node.record.is_router || node.record.address == end) candidates[node.record.address];
  uint16 current = start;
  uint32 distance = 0;
  for (;;) {
    if (auto it = candidates.find(current); it != candidates.end()) it->second.visited = true;
    for (const GraphLink& link : model.links()) {
      if (link.start != current && link.end != current) continue;
      const uint16 far = link.other_end(current);
      auto it = candidates.find(far);
      if (it == candidates.end()) continue;
      const uint64 sum = uint64(distance) + link.metric;
      if (sum < it->second.distance) {
        it->second.distance = uint32(sum);
        it->second.predecessor = current;
      }
    }
    // The unvisited candidate nearest the start; the lowest address on a tie.
    auto next = candidates.end();
    for (auto it = candidates.begin(); it != candidates.end(); ++it)
      if (!it->second.visited && it->second.distance != std::numeric_limits<uint32>::max() &&
          (next == candidates.end() || it->second.distance < next->second.distance))
        next = it;
    if (next == candidates.end()) return route;
    current = next->first;
    distance = next->second.distance;
    if (current == end) break;
  }
  std::set<uint16> walked;
  for (uint16 at = end; at != start;) {
    const uint16 before = candidates[at].predecessor;
    const GraphLink* link = model.find_link(at, before);
    if (link == nullptr || !walked.insert(at).second) return Route();
    route.hops.emplace_back(at, before);
    route.total += link->metric;
    at = before;
  }
  route.found = true;
  return route;
}

}  // namespace TrellanGraph
