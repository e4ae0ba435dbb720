#include "trellangraph/app_config.h"

#include "qel/core/file_utils.h"
#include "qel/core/string_context.h"
#include "qel/core/version_number.h"
#include "qel/platform/codepage.h"
#include "qel/platform/files.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace TrellanGraph {

namespace {

StrUni wide(const std::string& text) { return StrUni(StrAsc(text)); }
std::string narrow(const StrUni& text) { return text.to_utf8().to_string(); }

std::string format_double(double value, int digits) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(digits);
  out << value;
  return out.str();
}

bool read_double(const StrUni& text, double& value) {
  std::istringstream in(narrow(text));
  in.imbue(std::locale::classic());
  double read = 0;
  if (!(in >> read)) return false;
  value = read;
  return true;
}

// The frame keys in the order the file holds them.
enum class Kind { integer, boolean, text };
struct FrameKey {
  const char* name;
  Kind kind;
};

}  // namespace

std::string server_file_name(const std::string& server_address) {
  std::string name = server_address;
  if (name == "::1" || name == "127.0.0.1") name = "localhost";
  if (name.find_first_not_of('.') == std::string::npos)
    throw std::invalid_argument("invalid server name");
  std::string result;
  for (unsigned char c : name) {
    if (c == ':') {
      result += '_';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-') {
      result += char(c);
    } else {
      qel::platform::codepage::append_percent_escaped(result, c);
    }
  }
  return result;
}

AppConfig::AppConfig(Qel::SharedPtr<Qel::Win32::RegistryManager> registry,
                     Qel::SharedPtr<Qel::LoginManager> login)
    : AppConfig([&] {
        StrAsc dir;
        registry->get_work_dir(dir);
        return dir.to_string();
      }(),
                login) {}

AppConfig::AppConfig(const std::string& work_dir, Qel::SharedPtr<Qel::LoginManager> login)
    : login(login), work_dir(work_dir) {
  set_defaults();
  this->login->load();
  target_current_server();
  load();
}

AppConfig::~AppConfig() {
  if (changed) {
    try {
      save();
    } catch (const std::exception&) {
    }
  }
}

void AppConfig::set_defaults() {
  show_metrics = true;
  sort_by_name = false;
  width = 725;
  height = 475;
  xpos = 100;
  ypos = 100;
  maximized = false;
  router_selection.clear();
  search_xpos = 100;
  search_ypos = 100;
  search_width = 400;
  search_height = 300;
  last_log_file_dir = work_dir;
  internal_layout.clear();
  show_pan_btns = true;
  show_nav_window = true;
  last_language = 0;
  networks = Qel::Xml::ElementPtr();
}

void AppConfig::target_current_server() {
  server_name = server_file_name(login->get_server_address().to_string());
  if (work_dir.empty() || work_dir.back() != '/') work_dir += '/';
  const std::string folder = work_dir + "sys/inifiles/";
  Qel::create_nested_dir(folder.c_str());
  file_name = folder + server_name + ".xml";
}

void AppConfig::load() {
  // Everything the file does not provide keeps its value: the defaults after
  // construction, the previous server's settings after a switch.
  internal_layout.clear();
  router_selection.clear();
  Qel::Xml::ElementPtr root(new Qel::Xml::Element(u"TrellanGraph"));
  bool complete = false;
  try {
    std::ifstream in;
    Qel::ifstream_open_utf8(in, file_name.c_str(), std::ios::in | std::ios::binary);
    if (!in) throw std::runtime_error("Unable to open INI file");
    root->input(in);
    if (root->get_name() != StrUni(u"TrellanGraph")) throw std::runtime_error("Invalid INI file contents");
    complete = true;
  } catch (const std::exception&) {
    changed = true;
  }
  if (!complete) {
    if (networks.get_rep() == nullptr) networks = Qel::Xml::ElementPtr(new Qel::Xml::Element(u"networks"));
    return;
  }

  Qel::VersionNumber version;
  try {
    if (root->has_attribute(u"version")) version = Qel::VersionNumber(root->get_attr_wstr(u"version"));
  } catch (const std::exception&) {
  }
  const bool has_layout = !(version < Qel::VersionNumber("2.8.3"));

  // The node values are taken even when the frame cannot be read whole, so
  // that the next save does not drop the user's locked positions and ping
  // settings.
  for (auto& child : *root)
    if (child->get_name() == StrUni(u"networks")) {
      networks = child;
      break;
    }
  if (networks.get_rep() == nullptr) networks = Qel::Xml::ElementPtr(new Qel::Xml::Element(u"networks"));

  Qel::Xml::ElementPtr frame;
  for (auto& child : *root)
    if (child->get_name() == StrUni(u"frame")) {
      frame = child;
      break;
    }
  // The members in file order; reading stops at the first one that is
  // missing or unreadable, and the rest keep what they held.
  bool reading = frame.get_rep() != nullptr;
  auto member = [&](const char* name, auto&& read) {
    if (!reading) return;
    for (auto& child : *frame) {
      if (child->get_name() != wide(name)) continue;
      try {
        read(*child);
        return;
      } catch (const std::exception&) {
        break;
      }
    }
    reading = false;
  };
  auto int_member = [&](const char* name, int32& out) {
    member(name, [&](Qel::Xml::Element& e) { out = e.get_cdata_int4(); });
  };
  auto bool_member = [&](const char* name, bool& out) {
    member(name, [&](Qel::Xml::Element& e) { out = e.get_cdata_bool(); });
  };
  auto text_member = [&](const char* name, std::string& out) {
    member(name, [&](Qel::Xml::Element& e) { out = narrow(e.get_cdata()); });
  };
  int_member("xpos", xpos);
  int_member("ypos", ypos);
  int_member("width", width);
  int_member("height", height);
  bool_member("maximized", maximized);
  if (has_layout) text_member("internal-layout", internal_layout);
  bool_member("show-pan-btns", show_pan_btns);
  bool_member("show-nav-window", show_nav_window);
  bool_member("show_metrics", show_metrics);
  bool_member("sort_by_name", sort_by_name);
  int_member("search_width", search_width);
  int_member("search_height", search_height);
  int_member("search_xpos", search_xpos);
  int_member("search_ypos", search_ypos);
  text_member("last_log_file_dir", last_log_file_dir);
  text_member("router_selection", router_selection);
  if (!reading) {
    changed = true;
    return;
  }
  if (root->has_attribute(u"last-language")) {
    try {
      last_language = root->get_attr_uint4(u"last-language");
    } catch (const std::exception&) {
      changed = true;
    }
  }
}

void AppConfig::save() {
  Qel::Xml::Element root(u"TrellanGraph");
  root.set_attr_str(u"version", file_version);
  Qel::Xml::ElementPtr frame = root.add_element(u"frame");
  if (networks.get_rep() != nullptr) root.add_element(networks);
  auto put = [&](const char* name, const std::string& value) { frame->add_element(wide(name), wide(value)); };
  auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  put("xpos", std::to_string(xpos));
  put("ypos", std::to_string(ypos));
  put("width", std::to_string(width));
  put("height", std::to_string(height));
  put("maximized", flag(maximized));
  put("internal-layout", internal_layout);
  put("show-pan-btns", flag(show_pan_btns));
  put("show-nav-window", flag(show_nav_window));
  put("show_metrics", flag(show_metrics));
  put("sort_by_name", flag(sort_by_name));
  put("search_width", std::to_string(search_width));
  put("search_height", std::to_string(search_height));
  put("search_xpos", std::to_string(search_xpos));
  put("search_ypos", std::to_string(search_ypos));
  put("last_log_file_dir", last_log_file_dir);
  put("router_selection", router_selection);
  root.set_attr_str(u"last-language", StrAsc(std::to_string(last_language)));

  std::ostringstream text;
  bool written = false;
  try {
    root.output(text, true, 0, false, false);
    written = qel::platform::write_file_atomically(file_name, text.str(), 0666, nullptr);
  } catch (const std::exception&) {
  }
  changed = !written;
}

void AppConfig::reload_for_current_server() {
  if (changed) save();
  target_current_server();
  load();
}

bool AppConfig::update_last_language() {
  const uint32 current = Qel::LocalStringLoader::get_language_id();
  if (current == last_language) return false;
  last_language = current;
  changed = true;
  return true;
}

void AppConfig::set_internal_layout(const std::string& layout) {
  internal_layout = layout;
  changed = true;
}
void AppConfig::set_show_pan_btns(bool show) {
  show_pan_btns = show;
  changed = true;
}
void AppConfig::set_show_nav_window(bool show) {
  show_nav_window = show;
  changed = true;
}

Qel::Xml::ElementPtr AppConfig::find_network(const std::string& network, bool create) {
  if (networks.get_rep() == nullptr) networks = Qel::Xml::ElementPtr(new Qel::Xml::Element(u"networks"));
  const StrUni name = wide(network);
  for (auto& child : *networks) {
    auto it = child->find_attr(u"name");
    if (it != child->attributes().end() && it->second == name) return child;
  }
  if (!create) return Qel::Xml::ElementPtr();
  Qel::Xml::ElementPtr created = networks->add_element(u"network");
  created->set_attr_wstr(u"name", name);
  return created;
}

Qel::Xml::ElementPtr AppConfig::find_node_value(const std::string& network, uint16 address,
                                                const std::string& name, bool create) {
  Qel::Xml::ElementPtr net = find_network(network, create);
  if (net.get_rep() == nullptr) return net;
  Qel::Xml::ElementPtr node;
  for (auto& child : *net) {
    auto it = child->find_attr(u"address");
    if (it == child->attributes().end()) continue;
    try {
      if (child->get_attr_uint2(u"address") == address) {
        node = child;
        break;
      }
    } catch (const std::exception&) {
    }
  }
  if (node.get_rep() == nullptr) {
    if (!create) return node;
    node = net->add_element(u"node");
    node->set_attr_uint2(u"address", address);
  }
  const StrUni value_name = wide(name);
  for (auto& child : *node) {
    auto it = child->find_attr(u"name");
    if (it != child->attributes().end() && it->second == value_name) return child;
  }
  if (!create) return Qel::Xml::ElementPtr();
  Qel::Xml::ElementPtr value = node->add_element(u"value");
  value->set_attr_wstr(u"name", value_name);
  return value;
}

void AppConfig::get_node_value(bool& result, uint16 address, const std::string& name) {
  result = false;
  if (router_selection.empty()) return;
  auto value = find_node_value(router_selection, address, name, false);
  if (value.get_rep() != nullptr) result = value->get_cdata_bool();
}

void AppConfig::get_node_value(int32& result, uint16 address, const std::string& name) {
  result = 0;
  if (router_selection.empty()) return;
  auto value = find_node_value(router_selection, address, name, false);
  if (value.get_rep() != nullptr) result = value->get_cdata_int4();
}

void AppConfig::get_node_value(double& result, uint16 address, const std::string& name) {
  result = 0.0;
  if (router_selection.empty()) return;
  auto value = find_node_value(router_selection, address, name, false);
  if (value.get_rep() == nullptr) return;
  if (!read_double(value->get_cdata(), result)) {
    result = 0.0;
    throw std::invalid_argument("XML cdata extraction error");
  }
}

void AppConfig::set_node_value(double value, uint16 address, const std::string& name) {
  if (router_selection.empty()) return;
  find_node_value(router_selection, address, name, true)->set_cdata_wstr(wide(format_double(value, 6)));
  changed = true;
}

void AppConfig::set_node_value(bool value, uint16 address, const std::string& name) {
  if (router_selection.empty()) return;
  find_node_value(router_selection, address, name, true)->set_cdata_bool(value);
  changed = true;
}

void AppConfig::set_node_value(int32 value, uint16 address, const std::string& name) {
  if (router_selection.empty()) return;
  find_node_value(router_selection, address, name, true)->set_cdata_int4(value);
  changed = true;
}

namespace {
double network_attribute(Qel::Xml::ElementPtr network, const char16_t* name) {
  if (network.get_rep() == nullptr) return 0;
  auto it = network->find_attr(name);
  if (it == network->attributes().end()) return 0;
  double value = 0;
  return read_double(it->second, value) ? value : 0;
}
}  // namespace

double AppConfig::get_origin_x(const std::string& network) {
  return network_attribute(find_network(network, false), u"origin-x");
}
double AppConfig::get_origin_y(const std::string& network) {
  return network_attribute(find_network(network, false), u"origin-y");
}
double AppConfig::get_scale_factor(const std::string& network) {
  return network_attribute(find_network(network, false), u"scale-factor");
}

void AppConfig::set_origin(double x, double y, const std::string& network) {
  auto net = find_network(network, !network.empty());
  if (net.get_rep() == nullptr) return;
  net->set_attr_str(u"origin-x", StrAsc(format_double(x, 15)));
  net->set_attr_str(u"origin-y", StrAsc(format_double(y, 15)));
  changed = true;
}

void AppConfig::set_scale_factor(double scale, const std::string& network) {
  auto net = find_network(network, !network.empty());
  if (net.get_rep() == nullptr) return;
  net->set_attr_str(u"scale-factor", StrAsc(format_double(scale, 15)));
  changed = true;
}

}  // namespace TrellanGraph
