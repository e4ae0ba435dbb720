#include "qel/settings_panels/html_text.h"
#include "qel/core/strings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Qel::Panels {

namespace {
std::string meta_tag(std::string_view charset) {
  return "<meta http-equiv=\"content-type\" content=\"text/html; charset=" + std::string(charset) + "\">";
}

bool inside(const std::filesystem::path& root, const std::filesystem::path& file) {
  auto r = root.begin();
  auto f = file.begin();
  for (; r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // a trailing separator
    if (f == file.end() || *r != *f) return false;
  }
  return f != file.end();
}
}  // namespace

const char* page_charset() { return "UTF-8"; }

std::string frame_html_page(std::string_view source, std::string_view charset) {
  const std::string folded = Qel::fold_case(source);  // keeps every position
  const std::size_t html = folded.find("<HTML>");
  if (html != std::string::npos) {
    const std::size_t head = folded.find("<HEAD>", html);
    if (head == std::string::npos) return std::string(source);
    std::string out(source);
    out.insert(head + 6, "\n" + meta_tag(charset) + "\n");
    return out;
  }
  std::string out = "<html><head>" + meta_tag(charset) + "</head><body>\n";
  out += source;
  out += "\n</body></html>";
  return out;
}

LinkRoute route_help_link(std::string_view href, std::string_view page_folder, std::string_view help_folder) {
  if (!href.empty() && (href.front() == '#' || href.front() == '?'))
    return {LinkAction::inside, std::string(href)};
  if (Qel::starts_with_ignoring_case(href, "http://") || Qel::starts_with_ignoring_case(href, "https://"))
    return {LinkAction::browser, std::string(href)};
  if (href.empty() || page_folder.empty() || href.find(':') != std::string_view::npos)
    return {};
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(fs::path(std::string(page_folder)), error);
  if (error) return {};
  const fs::path root =
      help_folder.empty() ? folder : fs::weakly_canonical(fs::path(std::string(help_folder)), error);
  if (error) return {};
  std::string relative(href);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (const auto cut = relative.find_first_of("#?"); cut != std::string::npos) relative.resize(cut);
  const fs::path file = fs::weakly_canonical(folder / relative, error);
  if (error || !inside(root, file)) return {};
  const std::string extension = file.extension().string();
  if (!Qel::same_ignoring_case(extension, ".htm") && !Qel::same_ignoring_case(extension, ".html")) return {};
  return {LinkAction::show, file.string()};
}

std::string folder_of(std::string_view path) {
  std::string text(path);
  if (Qel::starts_with_ignoring_case(text, "file://"))
    text.erase(0, 7);
  else if (Qel::starts_with_ignoring_case(text, "file:"))
    text.erase(0, 5);
  const std::size_t slash = text.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return text.substr(0, slash + 1);
}

std::optional<std::string> redirect_relative_url(std::string_view base_url, std::string_view url) {
  if (base_url.empty()) return std::nullopt;
  if (url.substr(0, base_url.size()) == base_url) return std::nullopt;
  if (url.find(':') != std::string_view::npos) return std::nullopt;
  return std::string(base_url) + "/" + std::string(url);
}

MessageButtons message_buttons(long style) {
  MessageButtons out;
  out.ok = (style & 0x4) != 0;
  out.yes_no = (style & 0xA) != 0;
  out.cancel = (style & 0x10) != 0;
  if (out.ok) out.default_id = 5100;
  if (out.yes_no) {
    if (style & 0x80) out.default_id = 5104;
    else if (!out.ok) out.default_id = 5103;
  }
  return out;
}

}  // namespace Qel::Panels
