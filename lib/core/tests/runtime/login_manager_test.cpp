#include "qel/core/file_utils.h"
#include "qel/core/login_manager.h"
#include "qel/core/registry_manager.h"

#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using Qel::LoginManager;

class LoginStore : public ::testing::Test {
protected:
  LoginStore() {
    folder_ = QelTest::make_temp_folder("qel_login") + "/sys/inifiles/";
  }
  ~LoginStore() override {
    Qel::remove_directory(folder_.substr(0, folder_.size() - 14).c_str(), true);
  }
  void write(const std::string& content) {
    Qel::create_nested_dir(folder_.c_str());
    std::ofstream(folder_ + "login.xml", std::ios::binary) << content;
  }
  std::string read() const {
    std::ifstream in(folder_ + "login.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string folder_;
};

TEST_F(LoginStore, ReadingTable) {
  struct Case {
    const char* file;
    bool automatic;
    const char* servers;  // "server/user/password;" per login
  };
  const Case cases[] = {
      {nullptr, false, "localhost//;"},
      {"<other automatic='true'><server name='a'/></other>", false, "localhost//;"},
      {"<login automatic='TRUE'><server name='a'/><server name='b'/></login>", true, "a//;b//;"},
      {"<login automatic='1'><server name='a'/></login>", true, "a//;"},
      {"<login automatic='yes'><server name='a'/></login>", false, "a//;"},
      {"<login><server name='a'/><other/><server/></login>", false, "a//;//;"},
      // A user name without a password is skipped; later servers are kept.
      {"<login><server name='a'/><server name='b'><username>u</username></server>"
       "<server name='c'/></login>",
       false, "a//;c//;"},
      {"<login><server name='a'><password>00</password></server></login>", false, "a//;"},
      {"<login><server name='a'>", false, "localhost//;"},
  };
  for (const Case& c : cases) {
    Qel::remove_file_utf8((folder_ + "login.xml").c_str());
    if (c.file != nullptr) write(c.file);
    LoginManager store(StrAsc(folder_), true);
    store.load();
    std::string got;
    for (const LoginManager::Login& login : store.get_logins())
      got += login.server.to_string() + "/" + login.user_name.to_utf8().to_string() + "/" +
             login.password.to_utf8().to_string() + ";";
    EXPECT_EQ(got, c.servers) << (c.file ? c.file : "(no file)");
    EXPECT_EQ(store.automatic, c.automatic) << (c.file ? c.file : "(no file)");
  }
}

// The network-graph tool names its store by application and version as
// literals; the file must lie in that product's work directory, not in a
// folder "Orvane" under whatever directory the program was started from.
TEST(LoginStoreFolder, ApplicationAndVersionNameTheWorkDirectory) {
  StrAsc expected = Qel::Win32::read_work_dir("Orvane", "4.5");
  if (expected.last() != '/' && expected.last() != '\\') expected += '/';
  expected += "sys/inifiles/login.xml";
  const LoginManager store("Orvane", "4.5");
  EXPECT_EQ(std::string(store.get_file_name().c_str()), std::string(expected.c_str()));
  EXPECT_NE(std::string(store.get_file_name().c_str()), "Orvane/login.xml");
}

TEST_F(LoginStore, WritingLayoutAndPrivateFile) {
  LoginManager store(StrAsc(folder_), true);
  store.set_login("alpha", u"ann", u"secret", false, false);
  store.set_login("beta:7000", StrUni(), StrUni(), true, true);
  EXPECT_EQ(read(),
            "<login automatic=\"true\">\r\n"
            "  <server name=\"beta:7000\" />\r\n"
            "  <server name=\"alpha\" />\r\n"
            "  <server name=\"localhost\" />\r\n"
            "</login>\r\n\r\n");
  struct stat status {};
  ASSERT_EQ(::stat((folder_ + "login.xml").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(store.get_server_port(), 7000);
  EXPECT_EQ(store.get_server_address(), "beta");
}

TEST_F(LoginStore, PasswordsRoundTripAndTheListIsBounded) {
  LoginManager store(StrAsc(folder_), true);
  store.set_login("host", u"ann", u"ninechars", true, false);
  store.set_login("empty", u"bob", StrUni(), true, false);
  const std::string file = read();
  const size_t start = file.find("<password>") + 10;
  EXPECT_EQ(file.find("</password>") - start, 32u);  // 9 bytes: two cipher blocks
  EXPECT_NE(file.find("<password />"), std::string::npos);
  EXPECT_EQ(file.find("ninechars"), std::string::npos);

  store.set_login("Host", u"ann", u"ninechars", true, false);
  LoginManager reread(StrAsc(folder_), true);
  reread.load();
  ASSERT_EQ(reread.get_logins().size(), 3u);
  EXPECT_EQ(reread.get_server(), "Host");
  EXPECT_EQ(reread.get_password(), StrUni(u"ninechars"));
  EXPECT_EQ(reread.get_logins().back().server, "localhost");
  EXPECT_EQ(reread.get_server_port(), 6789);

  for (int i = 0; i < 12; ++i)
    store.set_login(StrAsc(("server" + std::to_string(i)).c_str()), StrUni(), StrUni(), false,
                    false);
  EXPECT_EQ(store.get_logins().size(), LoginManager::max_logins);
  EXPECT_EQ(store.get_server(), "server11");
  EXPECT_EQ(store.get_logins().back().server, "server2");
}

TEST_F(LoginStore, ServerFoldersAreSafeNames) {
  struct Case {
    const char* server;
    const char* subfolder;  // nullptr: refused
  };
  const Case cases[] = {{"localhost", ""},       {"127.0.0.1:7000", ""},
                        {"[::1]:6789", ""},      {"logger.example.com", "logger.example.com/"},
                        {"[fe80::1]:7000", "fe80__1/"}, {"a/../../b", "a_.._.._b/"},
                        {"..", nullptr},         {"..:7000", nullptr}};
  for (const Case& c : cases) {
    LoginManager store(StrAsc(folder_), true);
    store.set_login(c.server, StrUni(), StrUni(), false, false);
    if (c.subfolder == nullptr) {
      EXPECT_THROW(store.get_server_dir(), std::invalid_argument) << c.server;
    } else {
      EXPECT_EQ(store.get_server_dir().to_string(), folder_ + c.subfolder) << c.server;
    }
  }
}

}  // namespace
