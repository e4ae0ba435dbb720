#include "qel/device_config/setting.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/languages.h"
#include "qel/core/string_context.h"
#include "qel/device_config/components/text.h"
#include "qel/html/html.h"
#include "text_util.h"

#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace Qel::Devorra {

namespace {

const Qel::LocalStringLoader& strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "Too many values specified for the %1% setting.", "", false},
      {2, "An invalid character, '%1%', was found while searching for the prefix for %2%.", "", false},
      {3, "Expected the prefix, \"%1%\", before %2%", "", false},
      {4, "Expected the postfix, \"%1%\", following the \"%2%\" component.", "", false},
      {5, "Invalid component name", "", false},
      {6, "Can't copy unrelated settings", "", false},
      {7, "value is protected", "", false},
      {0, nullptr, nullptr, false}};
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Qel::Devorra::Setting", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart strings_at_start(strings);

[[noreturn]] void fail_text(uint32_t id, std::initializer_list<StrAsc> arguments) {
  throw Qel::MsgExcept(strings().format(id, arguments));
}

}  // namespace

using SettingComp::CompHandle;

Setting::Setting(const SettingDescHandle& description) : desc(description) {
  read_only = desc->read_only;
  if (desc->repeat_count == 1) {
    components = make_level();
    for (auto& c : components) {
      c->read_only = read_only;
      c->major_version = major_version;
      c->minor_version = minor_version;
    }
  }
}

Setting::Setting(const Setting& other) : desc(other.desc) {
  read_only = other.read_only;
  major_version = other.major_version;
  minor_version = other.minor_version;
  copy_components(other, 0, uint32_t(other.components.size()));
}

Setting::Setting(const Setting& other, uint32_t level) : desc(other.desc) {
  read_only = other.read_only;
  major_version = other.major_version;
  minor_version = other.minor_version;
  const uint64_t n = other.components_per_level();
  const uint64_t first = uint64_t(level) * n;
  if (n != 0 && first < other.components.size())
    copy_components(other, uint32_t(first), uint32_t(std::min<uint64_t>(first + n, other.components.size())));
}

Setting::~Setting() = default;

void Setting::copy_components(const Setting& other, uint32_t first, uint32_t end) {
  const uint32_t n = components_per_level();
  CompHandle prev;
  for (uint32_t i = first; i < end; ++i) {
    const uint32_t k = i - first;
    if (n == 0) break;
    if (k % n == 0) prev = CompHandle();
    SettingComp::CompBase& source = *other.components[i].operator->();
    SettingComp::DescHandle component_desc = desc->components[k % n];
    CompHandle fresh = component_desc->make_component(component_desc, prev);
    if (fresh->desc.get() != source.desc.get()) throw std::invalid_argument("Cannot copy unrelated component types");
    fresh->copy(source);
    fresh->changed = true;
    fresh->level = int32_t(k / n);
    components.push_back(fresh);
    prev = fresh;
  }
}

Setting* Setting::clone() const {
  Setting* copy_of = new Setting(desc);
  try {
    copy_of->copy(*this);
  } catch (...) {
    delete copy_of;
    throw;
  }
  return copy_of;
}

uint32_t Setting::components_per_level() const { return desc->components_per_level(); }

uint32_t Setting::get_levels() const {
  const uint32_t n = components_per_level();
  return n == 0 ? 0 : uint32_t(components.size() / n);
}

Setting::components_type Setting::make_level() const {
  components_type level;
  CompHandle prev;
  for (const auto& component_desc : desc->components) {
    SettingComp::DescHandle d = component_desc;
    CompHandle c = d->make_component(d, prev);
    level.push_back(c);
    prev = c;
  }
  return level;
}

void Setting::prepare(SettingComp::CompBase& component, int32_t level) const {
  component.level = level;
  component.read_only = desc->read_only;
  component.major_version = major_version;
  component.minor_version = minor_version;
}

void Setting::number_levels() {
  const uint32_t n = components_per_level();
  if (n == 0) return;
  for (size_t i = 0; i < components.size(); ++i) components[i]->level = int32_t(i / n);
}

void Setting::insert_level(int32_t level) {
  const uint32_t n = components_per_level();
  if (n == 0 || get_levels() >= desc->repeat_count) return;
  components_type fresh = make_level();
  const uint64_t at = level < 0 ? components.size() : uint64_t(level) * n;
  size_t position = at >= components.size() ? components.size() : size_t(at);
  for (auto& c : fresh) {
    if (!c->desc->default_value.empty()) c->set_str(c->desc->default_value, false);
    components.insert(components.begin() + std::ptrdiff_t(position++), c);
  }
  number_levels();
}

void Setting::remove_level(uint32_t level) {
  const uint64_t n = components_per_level();
  const uint64_t first = uint64_t(level) * n;
  if (n == 0 || first >= components.size()) return;
  const uint64_t last = std::min<uint64_t>(first + n, components.size());
  components.erase(components.begin() + std::ptrdiff_t(first), components.begin() + std::ptrdiff_t(last));
  number_levels();
}

void Setting::clear_levels() {
  if (desc->repeat_count <= 1) return;
  components.clear();
  changed = true;
}

Setting::iterator Setting::find_or_add_component(int32_t level, uint32_t index) {
  int32_t previous_level = 0;
  uint32_t i = 0;
  for (auto it = components.begin(); it != components.end(); ++it) {
    if ((*it)->level != previous_level) i = 0;
    previous_level = (*it)->level;
    if ((*it)->level == level && i == index) return it;
    ++i;
  }
  const uint32_t n = components_per_level();
  if (index >= n) return components.end();
  const size_t start = components.size();
  components_type fresh = make_level();
  for (auto& c : fresh) {
    prepare(*c, level);
    components.push_back(c);
  }
  return components.begin() + std::ptrdiff_t(start + index);
}

bool Setting::has_changed() const {
  if (read_only) return false;
  if (changed) return true;
  for (const auto& c : components)
    if (c->changed) return true;
  return false;
}

void Setting::clear_changed() {
  changed = false;
  for (auto& c : components) c->changed = false;
}

void Setting::set_read_only(bool flag) {
  read_only = flag;
  for (auto& c : components) c->read_only = flag;
}

void Setting::set_versions(uint8_t major, uint8_t minor) {
  major_version = major;
  minor_version = minor;
  for (auto& c : components) {
    c->major_version = major;
    c->minor_version = minor;
  }
}

void Setting::set_component_int4(int32_t value, uint32_t index) {
  if (index >= components.size()) throw std::out_of_range("invalid deque<T> subscript");
  components[index]->set_int4(value);
}

bool Setting::has_protected_value() const {
  for (const auto& c : components)
    if (c->is_password()) return true;
  return false;
}

SettingComp::CompHandle Setting::get_component(uint32_t index) const {
  if (index >= components.size()) throw std::out_of_range("Invalid component index");
  return components[index];
}

void Setting::read(MessageHandle& message) {
  Message& m = *message.operator->();
  const components_type kept = components;
  try {
    components_type pending;
    if (desc->repeat_count == 1) pending = components;
    components.clear();
    uint32_t level = 0;
    while (m.bytes_left() > 0) {
      if (pending.empty()) {
        pending = make_level();
        for (auto& c : pending) prepare(*c, int32_t(level));
      }
      const uint32_t before = m.bytes_left();
      while (!pending.empty()) {
        CompHandle c = pending.front();
        pending.pop_front();
        c->read(message);
        c->changed = false;
        components.push_back(c);
      }
      if (desc->repeat_count < 2 || m.bytes_left() == 0) break;
      ++level;
      // A level that takes no byte would be repeated up to the repeat count
      // and end the same way; end there at once.
      if (level >= desc->repeat_count || m.bytes_left() == before) fail_text(1, {StrAsc(desc->name)});
    }
  } catch (...) {
    components = kept;
    throw;
  }
}

void Setting::write(MessageHandle& message) {
  message.operator->();
  for (auto& c : components) {
    c->write(message);
    c->changed = false;
  }
}

void Setting::format(std::ostream& out, bool translate) const {
  Detail::LocaleScope<std::ostream> classic(out, std::locale::classic());
  const uint32_t n = components_per_level();
  bool first = true;
  int32_t previous_level = 0;
  for (const auto& c : components) {
    bool separated = false;
    if (!first && c->level != previous_level) {
      out << (translate ? "\n" : " ");
      separated = true;
    }
    const std::string& prefix = c->get_desc_text_b();
    if (!prefix.empty()) out << prefix;
    else if (!first && !separated) out << ' ';
    c->format(out, translate);
    const std::string& postfix = c->get_format_postfix();
    if (!postfix.empty()) out << postfix;
    else if (n > 1) out << '\n';
    previous_level = c->level;
    first = false;
  }
}

void Setting::input(const std::string& text, bool translate) {
  std::istringstream in(text);
  input(in, translate);
}

void Setting::input(std::istream& in, bool translate) {
  constexpr int eof = std::char_traits<char>::eof();
  Detail::LocaleScope<std::istream> classic(in, std::locale::classic());
  const components_type kept = components;
  const uint32_t n = components_per_level();
  try {
    components.clear();
    uint32_t level = 0;
    bool done = false;
    bool quiet = false;
    while (in.good() && !done && !quiet) {
      components_type pending = make_level();
      for (auto& c : pending) prepare(*c, int32_t(level));
      if (pending.empty()) break;
      const std::streampos level_start = in.tellg();
      bool first_of_level = true;
      bool level_blank = true;  // every value of this level read so far was empty text
      bool ended_in_record = false;
      while (in.good() && !pending.empty() && !done) {
        CompHandle c = pending.front();
        pending.pop_front();
        const std::string prefix = c->get_desc_text_b();
        std::string postfix = c->get_format_postfix();
        if (postfix.empty() && n > 1) postfix = "\n";
        bool matched = false;
        for (size_t p = 0; p < prefix.size() && !quiet;) {
          const int ch = in.get();
          if (ch == eof) {
            if (first_of_level) {
              quiet = true;
              break;
            }
            fail_text(3, {StrAsc(prefix), StrAsc(c->get_name())});
          }
          if (char(ch) == prefix[p]) {
            matched = true;
            ++p;
          } else if (p == 0 && std::isspace(ch)) {
            continue;
          } else {
            fail_text(2, {StrAsc(std::string(1, char(ch))), StrAsc(c->get_name())});
          }
        }
        if (quiet) break;
        if (prefix.empty() && !(level == 0 && first_of_level)) {
          // The blank or line end that format writes before a component
          // without a prefix belongs to the layout, not to the value.
          const int separator = first_of_level && translate ? '\n' : ' ';
          if (in.peek() == separator) in.get();
        }
        std::string text;
        try {
          if (postfix.empty()) {
            level_blank = false;
            c->input(in, translate);
          } else {
            bool found = false;
            while (true) {
              const int ch = in.get();
              if (ch == eof) break;
              text += char(ch);
              if (Qel::ends_with_ignoring_case(text, postfix)) {
                text.resize(text.size() - postfix.size());
                found = true;
                break;
              }
            }
            if (!found && !(in.eof() && pending.empty())) {
              if (first_of_level || matched) {
                quiet = true;
                break;
              }
              fail_text(4, {StrAsc(postfix), StrAsc(c->get_name())});
            }
            // An untranslated text component ends its own line before
            // the level's line end, so its value is followed by an empty
            // line; that line belongs to the layout, not to the next
            // component (a single line end is read as well).
            if (found && !translate && n > 1 && c->get_format_postfix().empty() &&
                dynamic_cast<SettingComp::StringComp*>(c.get_rep()) && in.peek() == '\n')
              in.get();
            level_blank = level_blank && text.empty();
            std::istringstream value(text);
            value.imbue(std::locale::classic());
            c->input(value, translate);
          }
        } catch (const std::exception&) {
          if (components.empty() && text.empty()) {
            done = true;
            break;
          }
          if (level_blank && text.empty() && in.eof() && !first_of_level) {
            ended_in_record = true;  // after empty lines only: see below
            break;
          }
          throw;
        }
        c->level = int32_t(level);
        components.push_back(c);
        first_of_level = false;
        if (desc->repeat_count <= 1) {
          if (pending.empty()) done = true;
        } else if (pending.empty()) {
          if (in.peek() == eof || (level_start != std::streampos(-1) && in.tellg() == level_start)) {
            // The end of the text, or a level that took no character (which
            // would repeat without end).
            done = true;
          } else {
            ++level;
            if (level >= desc->repeat_count) fail_text(1, {StrAsc(desc->name)});
          }
        }
      }
      if ((ended_in_record || !pending.empty()) && !done && !quiet && !first_of_level) {
        // The text ended inside a record (a text component's line end can
        // be its last character), which would be written as bytes no reader
        // takes. A record of empty lines only is layout, such as a blank
        // line at the end, and is dropped; any other lacks a value.
        if (!level_blank) {
          std::string postfix = pending.front()->get_format_postfix();
          if (postfix.empty() && n > 1) postfix = "\n";
          fail_text(4, {StrAsc(postfix), StrAsc(pending.front()->get_name())});
        }
        while (!components.empty() && components.back()->level == int32_t(level)) components.pop_back();
        done = true;
      }
      changed = true;
    }
    changed = true;
  } catch (...) {
    components = kept;
    throw;
  }
}

bool Setting::set_to_default() {
  if (desc->default_value.empty()) return false;
  const components_type kept = components;
  try {
    input(desc->default_value, false);
  } catch (const std::exception&) {
    return false;
  }
  // A default that no component takes leaves nothing behind: that is a
  // refusal, not an empty value.
  if (components.empty() && !Detail::trim(desc->default_value).empty()) {
    components = kept;
    return false;
  }
  return true;
}

void Setting::input_component(std::istream& in, uint32_t index, bool translate, int32_t level) {
  auto it = find_or_add_component(level, index);
  if (it == components.end()) fail_text(5, {});
  (*it)->input(in, translate);
}

void Setting::format_component(std::ostream& out, uint32_t index, bool translate) const {
  if (index >= components.size()) throw std::out_of_range("Invalid component index");
  Detail::LocaleScope<std::ostream> classic(out, std::locale::classic());
  components[index]->format(out, translate);
}

void Setting::format_component(std::ostream& out, uint32_t index, bool translate, int32_t level) {
  auto it = find_or_add_component(level, index);
  if (it == components.end()) fail_text(5, {});
  Detail::LocaleScope<std::ostream> classic(out, std::locale::classic());
  (*it)->format(out, translate);
}

void Setting::format_html(Qel::Html::Tag& parent) const {
  const std::locale locale = Detail::user_locale();
  // Values come from the device: "&", "<" and ">" are written as references.
  const auto escaped = [](const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
    return out;
  };
  const auto value_text = [&](SettingComp::CompBase& c) {
    if (c.is_password()) return escaped(strings()[7].to_string());
    std::ostringstream text;
    text.imbue(locale);
    c.format(text, true);
    return escaped(text.str());
  };
  const uint32_t n = components_per_level();
  if (desc->repeat_count > 1 || n > 1) {
    Qel::SharedPtr<Qel::Html::Table> table(new Qel::Html::Table);
    table->add_row();
    for (const auto& d : desc->components)
      if (d->is_shown())
        // Component names are the description's own text and go into the
        // heading as written, like the rest of the description's markup.
        table->add_tag(Qel::Html::TagPtr(new Qel::Html::Text(StrAsc(d->name), "b", true)));
    int32_t current = -1;
    for (const auto& c : components) {
      if (!c->desc->is_shown()) continue;
      if (c->level != current) table->add_row();
      current = c->level;
      table->add_tag(Qel::Html::TagPtr(new Qel::Html::Text(StrAsc(value_text(*c.operator->())), "pre", true)));
    }
    parent.add_tag(Qel::Html::TagPtr(table));
  } else if (!components.empty() && components.front()->desc->is_shown()) {
    parent.add_tag(
        Qel::Html::TagPtr(new Qel::Html::Text(StrAsc(value_text(*components.front().operator->())), "pre", true)));
  }
}

void Setting::copy(const Setting& other) {
  if (desc.get() != other.desc.get()) throw Qel::MsgExcept("Cannot copy unrelated settings");
  components.clear();
  int32_t level = 0;
  size_t next = 0;
  while (next < other.components.size()) {
    components_type fresh = make_level();
    if (fresh.empty()) break;
    size_t k = 0;
    for (auto& c : fresh) {
      const size_t source = next + k++;
      if (source >= other.components.size()) break;
      c->level = level;
      c->read_only = other.components[source]->is_read_only();
      c->major_version = major_version;
      c->minor_version = minor_version;
    }
    ++level;
    for (auto& c : fresh) {
      if (next >= other.components.size()) break;
      SettingComp::CompBase& source = *other.components[next++].operator->();
      if (c->desc.get() != source.desc.get()) throw std::invalid_argument("Cannot copy unrelated component types");
      c->copy(source);
      c->changed = true;
      components.push_back(c);
    }
  }
  changed = true;
}

void Setting::copy_level(const Setting& other, uint32_t destination_level, uint32_t source_level) {
  if (desc.get() != other.desc.get()) throw std::invalid_argument("setting descriptions don't match");
  const uint64_t n = components_per_level();
  if (uint64_t(source_level) * n > other.components.size()) throw std::invalid_argument("invalid source level specified");
  if (n == 0) return;
  while (get_levels() < destination_level) {
    const uint32_t before = get_levels();
    insert_level(-1);
    if (get_levels() == before) break;  // the repeat count allows no more levels
  }
  uint64_t to = uint64_t(destination_level) * n;
  for (uint64_t from = uint64_t(source_level) * n; from < other.components.size(); ++from, ++to) {
    if (to >= components.size()) {
      insert_level(-1);
      if (components.size() < n) return;
      to = components.size() - n + (to % n);
    }
    SettingComp::CompBase& source = *other.components[size_t(from)].operator->();
    SettingComp::CompBase& target = *components[size_t(to)].operator->();
    if (target.desc.get() != source.desc.get()) throw std::invalid_argument("Cannot copy unrelated component types");
    target.copy(source);
    target.changed = true;
  }
}

}  // namespace Qel::Devorra

namespace Qel::Devorra {

std::string Setting::get_comp_text(uint32_t index) const { return get_component(index)->get_str(); }
int32_t Setting::get_comp_int4(uint32_t index) const { return get_component(index)->get_int4(); }
double Setting::get_comp_float(uint32_t index) const { return get_component(index)->get_double(); }

}  // namespace Qel::Devorra
