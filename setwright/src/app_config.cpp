#include "setwright/app_config.h"

#include "qel/core/registry_manager.h"
#include "qel/core/strings.h"
#include "qel/platform/files.h"
#include "qel/platform/shm.h"
#include "qel/xml/element.h"

#include <fstream>
#include <iterator>
#include <sstream>

using AppConfigHelpers::SessionParams;

AppConfig::AppConfig() {
  try {
    StrAsc folder;
    // The work folder of the network-graph tool's 1.0 key, as the maker's
    // installation sets it up for both tools.
    Qel::Win32::RegistryManager("TrellanGraph", "1.0").get_work_dir(folder);
    set_up(folder.to_string(), qel::platform::InstanceLock::runtime_dir());
  } catch (const std::exception&) {
    // Only the stored geometry is lost.
  }
}

AppConfig::AppConfig(const std::string& work_folder, const std::string& handover_folder) {
  try {
    set_up(work_folder, handover_folder);
  } catch (const std::exception&) {
  }
}

AppConfig::~AppConfig() {
  if (changed) save();
}

void AppConfig::set_up(const std::string& work_folder, const std::string& handover_folder) {
  std::string folder = work_folder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  work_dir = StrAsc(folder);
  const std::string files = folder + "sys/inifiles/";
  // Without a private runtime folder no session is handed over.
  if (!handover_folder.empty()) sessions_file_name = StrAsc(handover_folder + "/Setwright.sessions");
  config_file_name = StrAsc(files + "Setwright.xml");
  std::string error;
  if (!qel::platform::create_private_directories(files, &error)) return;
  load();
}

void AppConfig::set_session_params(int32 x, int32 y, int32 width, int32 height, bool maximised,
                                   const StrAsc& name) {
  auto& entry = session_params[name];
  if (!entry) entry = Qel::SharedPtr<SessionParams>(new SessionParams);
  entry->width = width;
  entry->height = height;
  entry->pos_x = x;
  entry->pos_y = y;
  entry->maximised = maximised;
  changed = true;
}

const SessionParams* AppConfig::find_session_params(const StrAsc& name) const {
  const auto found = session_params.find(name);
  return found == session_params.end() ? nullptr : found->second.get_rep();
}

void AppConfig::load() {
  if (config_file_name.empty()) return;
  std::ifstream in(config_file_name.c_str(), std::ios::binary);
  if (!in) return;
  std::string text;
  text.resize(max_file_size + 1);
  in.read(text.data(), std::streamsize(text.size()));
  if (std::size_t(in.gcount()) > max_file_size) return;
  text.resize(std::size_t(in.gcount()));
  load_text(text);
}

void AppConfig::load_text(const std::string& text) {
  Qel::Xml::Element root;
  try {
    std::istringstream in(text);
    root.input(in);
  } catch (const std::exception&) {
    return;
  }
  for (auto& child : root) {
    if (!Qel::same_ignoring_case(child->get_name().to_utf8().to_string(), "session")) continue;
    Qel::SharedPtr<SessionParams> params(new SessionParams);
    try {
      const StrAsc name = child->get_attr_str(u"name");
      // A name the writer cannot carry (a control character such as
      // U+0003, read from a character reference) would make every later
      // save fail: such an entry is left out here instead.
      Qel::Xml::Element probe(u"session");
      probe.set_attr_str(u"name", name);
      std::ostringstream written;
      probe.output(written, true, 0, true, false);
      session_params[name] = params;
      const int32 height = child->get_attr_int4(u"height");
      const int32 width = child->get_attr_int4(u"width");
      params->height = height;
      params->width = width;
      params->pos_x = child->get_attr_int4(u"pos-x");
      params->pos_y = child->get_attr_int4(u"pos-y");
      params->maximised = child->get_attr_bool(u"maximised");
      if (child->has_attribute(u"sash-pos")) params->sash_pos = child->get_attr_int4(u"sash-pos");
    } catch (const std::exception&) {
      // Loading ends here: this element keeps what was read of it (nothing
      // when its name cannot be written), later elements are not read.
      return;
    }
  }
}

std::string AppConfig::save_text() const {
  Qel::Xml::Element root(u"Setwright");
  for (const auto& [name, params] : session_params) {
    auto child = root.add_element(u"session");
    child->set_attr_str(u"name", name);
    child->set_attr_int4(u"width", params->width);
    child->set_attr_int4(u"height", params->height);
    child->set_attr_int4(u"pos-x", params->pos_x);
    child->set_attr_int4(u"pos-y", params->pos_y);
    child->set_attr_bool(u"maximised", params->maximised);
    child->set_attr_int4(u"sash-pos", params->sash_pos);
  }
  std::ostringstream out;
  root.output(out, true, 0, true, false);
  return out.str();
}

bool AppConfig::save() {
  if (config_file_name.empty()) return false;
  std::string error;
  return qel::platform::write_file_atomically(config_file_name.to_string(), save_text(), 0644, &error);
}
