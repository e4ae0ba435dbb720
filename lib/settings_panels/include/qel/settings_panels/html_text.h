// Page framing of the HTML windows, where help links lead, the message
// dialog's relative URLs and button sets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Qel::Panels {

// The character set the HTML windows declare: the tools' texts are UTF-8.
const char* page_charset();

// Gives a page source a character-set declaration: after "<head>" when the
// source has "<html>" and "<head>" (letter case ignored), unchanged when it
// has "<html>" but no "<head>", framed in a whole page when it has neither.
std::string frame_html_page(std::string_view source, std::string_view charset);

enum class LinkAction {
  inside,   // the window follows it itself (an anchor or a query)
  browser,  // an http or https address for the web browser
  show,     // an HTML file of the help folder, shown in the window
  refuse,   // anything else: not opened
};
struct LinkRoute {
  LinkAction action = LinkAction::refuse;
  std::string target;  // the address, or the file's canonical path
};
// Where a link of a help text leads. A file link is resolved against
// page_folder, the folder of the page shown (or of the base path when the
// page was given as text), and shown only when it is a .htm or .html file
// whose canonical path lies inside help_folder (page_folder when empty).
LinkRoute route_help_link(std::string_view href, std::string_view page_folder,
                          std::string_view help_folder = {});

// The folder (with a trailing "/") of a page location or file path; empty
// for a path without a folder.
std::string folder_of(std::string_view path);

// The message dialog's redirect of a relative URL against its base URL, or
// nothing when the URL is absolute, already under the base, or there is no
// base.
std::optional<std::string> redirect_relative_url(std::string_view base_url, std::string_view url);

// The buttons of the HTML message dialog for the message-box style flags
// (OK 0x4, Yes 0x2, No 0x8, Cancel 0x10, no-default 0x80).
struct MessageButtons {
  bool ok = false;
  bool yes_no = false;
  bool cancel = false;
  int default_id = 0;  // 5100 OK, 5103 Yes, 5104 No; 0 none
  bool any() const { return ok || yes_no || cancel; }
};
MessageButtons message_buttons(long style);

}  // namespace Qel::Panels
