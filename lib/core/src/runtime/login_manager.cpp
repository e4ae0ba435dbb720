#include "qel/core/login_manager.h"

#include "qel/core/blowfish.h"
#include "qel/core/exceptions.h"
#include "qel/core/file_utils.h"
#include "qel/core/registry_manager.h"
#include "qel/core/utils.h"
#include "qel/xml/element.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>

namespace Qel {

namespace {

const char* const login_file = "login.xml";

StrAsc login_folder(StrAsc work_dir) {
  if (work_dir.last() != '/' && work_dir.last() != '\\') work_dir += '/';
  work_dir += "sys/inifiles/";
  return work_dir;
}

}  // namespace

namespace {
LoginManager::Login make_default_login() {
  LoginManager::Login login;
  login.server = "localhost";
  return login;
}
}  // namespace

LoginManager::LoginManager(const StrAsc& application_name, const StrAsc& version)
    : LoginManager(login_folder(Win32::read_work_dir(application_name, version)), true) {}

LoginManager::LoginManager(const StrAsc& folder_name, bool) : folder(folder_name) {
  if (folder.last() != '/' && folder.last() != '\\') folder += '/';
  file_name = folder;
  file_name += login_file;
  logins.push_back(make_default_login());
}

void LoginManager::load() {
  logins.clear();
  try {
    std::ifstream in;
    ifstream_open_utf8(in, file_name.c_str(), std::ios::in | std::ios::binary);
    if (!in) throw std::runtime_error("no login file");
    Xml::Element root;
    root.input(in);
    if (root.get_name() == StrUni(u"login")) {
      const StrAsc flag = root.get_attr_str(u"automatic");
      automatic = flag == "true" || flag == "1";
      for (const Xml::ElementPtr& server : root) {
        if (!(server->get_name() == StrUni(u"server"))) continue;
        // One malformed entry is skipped; the others are kept, so that a
        // later save loses no login.
        try {
          Login login;
          login.server = server->get_attr_str(u"name");
          auto user = server->find_elem_iter(u"username");
          if (user != server->end()) login.user_name = (*user)->get_cdata();
          if (!login.user_name.empty()) {
            StrAsc plain;
            decode_password(plain, server->find_elem(u"password")->get_cdata_str());
            login.password = StrUni(plain);
            login.remember = true;
          }
          logins.push_back(login);
        } catch (const std::exception&) {
        }
      }
    }
  } catch (const std::exception&) {
  }
  if (logins.empty()) logins.push_back(make_default_login());
}

void LoginManager::save() {
  Xml::Element root(u"login");
  root.set_attr_str(u"automatic", automatic ? "true" : "false");
  for (const Login& login : logins) {
    Xml::ElementPtr server = root.add_element(u"server");
    server->set_attr_str(u"name", login.server);
    if (login.remember && !login.user_name.empty()) {
      server->add_element(u"username", login.user_name);
      StrAsc stored;
      encode_password(stored, login.password);
      server->add_element(u"password", StrUni(stored));
    }
  }
  std::ostringstream text;
  root.output(text, true, 0, true, false);
  text << "\r\n\r\n";
  const std::string content = text.str();

  create_nested_dir(folder.c_str());
  // Written beside the file and renamed over it, so that a failed write
  // never leaves a half-written store.
  std::string temporary = native_path(file_name.c_str()) + ".XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (descriptor < 0) throw Win32::OsException("Failed to create the Login File");
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(descriptor, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += size_t(n);
  }
  const bool complete = written == content.size() && ::fsync(descriptor) == 0;
  const int error = errno;
  ::close(descriptor);
  if (!complete || std::rename(temporary.c_str(), native_path(file_name.c_str()).c_str()) != 0) {
    const int failure = complete ? errno : error;
    ::unlink(temporary.c_str());
    throw Win32::OsException(uint32(failure), "Failed to create the Login File");
  }
}

void LoginManager::set_login(const StrAsc& server, const StrUni& user_name,
                             const StrUni& password, bool remember, bool automatic_flag) {
  automatic = automatic_flag;
  for (auto it = logins.begin(); it != logins.end(); ++it) {
    if (it->server.compare(server, false) == 0) {
      logins.erase(it);
      break;
    }
  }
  Login login;
  login.server = server;
  login.user_name = user_name;
  login.password = password;
  login.remember = remember;
  logins.push_front(login);
  while (logins.size() > max_logins) logins.pop_back();
  save();
}

const LoginManager::Login& LoginManager::current() const {
  if (logins.empty()) throw std::logic_error("No logins available");
  return logins.front();
}

const StrAsc& LoginManager::get_server() const { return current().server; }
StrAsc LoginManager::get_server_address() const { return get_uri_address(current().server); }
uint16 LoginManager::get_server_port() const { return get_uri_port(current().server); }
const StrUni& LoginManager::get_user_name() const { return current().user_name; }
const StrUni& LoginManager::get_password() const { return current().password; }

StrAsc LoginManager::get_server_dir() const {
  StrAsc result = folder;
  if (logins.empty()) return result;
  const StrAsc address = get_server_address();
  if (address == "localhost" || address == "::1" || address == "127.0.0.1") return result;
  StrAsc name;
  for (char c : address.view()) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    name += safe ? c : '_';
  }
  if (name.empty() || name == "." || name == "..")
    throw std::invalid_argument("Invalid server name for a folder");
  result += name;
  result += '/';
  return result;
}

}  // namespace Qel
