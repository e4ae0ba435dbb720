// The tools' login store: the servers used most recently first, with user
// name and (enciphered) password when asked to remember them, in
// <work dir>/sys/inifiles/login.xml.
#pragma once

#include "qel/core/strings.h"

#include <list>
#include <stdexcept>

namespace Qel {

class LoginManager {
public:
  struct Login {
    StrAsc server;
    StrUni user_name;
    StrUni password;
    bool remember = false;
  };
  static constexpr uint32 max_logins = 10;

  // The file lies in the work directory of (application, version); it is
  // not read here. The list holds the default login ("localhost").
  LoginManager(const StrAsc& application_name, const StrAsc& version);
  // Two texts written as literals ("Orvane", "4.5") name the application and
  // version too: without this, the literal version would convert to the
  // folder constructor's flag and the store would lie in a folder named
  // after the application under the current directory.
  LoginManager(const char* application_name, const char* version)
      : LoginManager(StrAsc(application_name), StrAsc(version)) {}
  // For a store in a given folder (tests and tools with their own folder).
  explicit LoginManager(const StrAsc& folder, bool);
  virtual ~LoginManager() = default;

  // Replaces the list and the automatic flag from the file; never throws.
  // A malformed "server" element is skipped; reading goes on after it.
  void load();
  // Writes the file (mode 0600) through a temporary file and a rename.
  // Throws OsException "Failed to create the Login File".
  void save();
  void set_login(const StrAsc& server, const StrUni& user_name, const StrUni& password,
                 bool remember, bool automatic);

  // Throw std::logic_error "No logins available" on an empty list.
  const StrAsc& get_server() const;
  StrAsc get_server_address() const;
  uint16 get_server_port() const;
  const StrUni& get_user_name() const;
  const StrUni& get_password() const;
  // The folder, plus a subfolder named after a remote server's address.
  // Characters other than letters, digits, "-", "_" and "." become "_";
  // an address that would name "." or ".." throws std::invalid_argument.
  StrAsc get_server_dir() const;

  bool get_automatic() const { return automatic; }
  const std::list<Login>& get_logins() const { return logins; }
  const StrAsc& get_file_name() const { return file_name; }

  bool automatic = false;

private:
  const Login& current() const;
  StrAsc file_name;
  std::list<Login> logins;
  StrAsc folder;
};

}  // namespace Qel
