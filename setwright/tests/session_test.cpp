// The command line and the hand-over line: options, the port rule, the
// value codec against injected options, the sealed password, the argument
// vector re-joined and scrubbed, and the fuzz corpus.
#include "setwright/session.h"

#include "private_runtime_dir.h"
#include "setwright_fuzz.h"

#include "qel/core/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string session_error_of(const std::string& line) {
  try {
    Session session(line);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(SessionLine, DefaultsAndName) {
  Session s("setwright --station=A");
  EXPECT_EQ(s.server_address.to_string(), "localhost");
  EXPECT_EQ(s.server_port, 6789);
  EXPECT_EQ(s.name.to_string(), "localhost_A");
  EXPECT_FALSE(s.write_strings);
  EXPECT_EQ(s.dialog, nullptr);

  Session all("prog --SERVER-ADDRESS:db.example --server-port=4464 --user-name={ann} --password=pw "
              "--station=\"Weir 3\" --write-strings=/tmp/out");
  EXPECT_EQ(all.server_address.to_string(), "db.example");
  EXPECT_EQ(all.server_port, 4464);
  EXPECT_EQ(all.user_name.to_utf8().to_string(), "ann");
  EXPECT_EQ(all.password.to_utf8().to_string(), "pw");
  EXPECT_EQ(all.name.to_string(), "db.example_Weir 3");
  EXPECT_TRUE(all.write_strings);
  EXPECT_EQ(all.strings_dir.to_string(), "/tmp/out");
  // Names are compared without regard to case.
  EXPECT_TRUE(Session("--station=weir").name == Session("--server-address=LOCALHOST --station=WEIR").name);
}

TEST(SessionLine, PortsAndErrors) {
  struct Case {
    const char* line;
    const char* error;
    uint16 port;
  } cases[] = {
      {"--station=A --server-port=0", "invalid server port", 0},
      {"--station=A --server-port=abc", "invalid server port", 0},
      {"--station=A --server-port=65536", "invalid server port", 0},
      // Beyond 65535 is refused, not cut to its low 16 bits (4464).
      {"--station=A --server-port=70000", "invalid server port", 0},
      {"--station=A --server-port=0007", "", 7},
      {"--station=A --server-port=12abc", "", 12},
      {"--station=A --server-port=", "invalid server port", 0},
      {"--station=A --server-port=1", "", 1},
      {"--station=A --server-port=65535", "", 65535},
      {"--station=A --colour=red", "Unrecognised command line option", 0},
      {"--station={A", "Unmatched braces in input", 0},
      {"--station=\"A", "Unmatched quotation marks in input", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session_error_of(c.line), c.error) << c.line;
    if (c.port) {
      EXPECT_EQ(Session(c.line).server_port, c.port) << c.line;
    }
  }
}

TEST(SessionLine, BracesAndQuotesGiveTheSameStation) {
  EXPECT_EQ(Session("--station={Weir  3 }").station.to_utf8().to_string(), "Weir  3 ");
  EXPECT_TRUE(Session("--station={Weir  3 }").station.equals(Session("--station=\"Weir  3 \"").station));
}

TEST(HandOverLine, RoundTripWithSealedPassword) {
  qel::platform::testing::PrivateRuntimeDir runtime;
  Session s("--server-address=10.0.0.7 --server-port=7000 --station={Weir 3} --user-name=ann --password={s3cr%t}");
  std::ostringstream out;
  s.write(out);
  const std::string line = out.str();
  EXPECT_EQ(line.rfind("--server-address={10.0.0.7} --server-port=7000 --station={Weir 3} --user-name={ann} "
                       "--password={",
                       0),
            0u)
      << line;
  EXPECT_EQ(line.substr(line.size() - 3), "}\r\n");
  EXPECT_EQ(line.find("s3cr"), std::string::npos);

  Session back(line, Session::Form::hand_over);
  EXPECT_EQ(back.server_address.to_string(), "10.0.0.7");
  EXPECT_EQ(back.server_port, 7000);
  EXPECT_TRUE(back.station.equals(s.station));
  EXPECT_TRUE(back.user_name.equals(s.user_name));
  EXPECT_EQ(back.password.to_utf8().to_string(), "s3cr%t");

  // A line altered on the way, or sealed under another user's key, fails.
  std::string altered = line;
  altered[altered.size() - 4] = altered[altered.size() - 4] == '0' ? '1' : '0';
  EXPECT_THROW(Session(altered, Session::Form::hand_over), std::invalid_argument);
}

TEST(HandOverLine, ValuesCannotInjectOptions) {
  // A station named so that a plain "{...}" would end early and add an
  // option of its own.
  const std::string hostile = "x} --server-address={evil.example";
  Session s("--station=\"" + hostile + "\"");
  EXPECT_EQ(s.station.to_utf8().to_string(), hostile);
  std::ostringstream out;
  s.write(out);
  Session back(out.str(), Session::Form::hand_over);
  EXPECT_EQ(back.server_address.to_string(), "localhost");
  EXPECT_EQ(back.station.to_utf8().to_string(), hostile);

  Session braces("--station={a{b}\"c\"#%d}");
  std::ostringstream out2;
  braces.write(out2);
  EXPECT_TRUE(Session(out2.str(), Session::Form::hand_over).station.equals(braces.station));

  // What cannot be carried is refused, and a bad escape fails the line.
  Session nul("--station=A");
  nul.station.append(char16_t(0));
  std::ostringstream out3;
  EXPECT_THROW(nul.write(out3), std::invalid_argument);
  EXPECT_THROW(Session("--station={%7}", Session::Form::hand_over), std::invalid_argument);
  EXPECT_THROW(Session("--station={%00}", Session::Form::hand_over), std::invalid_argument);
}

TEST(HandOverLine, EveryStationNameRoundTrips) {
  // Escaped bytes that are no UTF-8, raw high bytes and plain ASCII mixed,
  // in one field or in two: the line written from what was read names the
  // same station, and is plain ASCII.
  const std::pair<const char*, const char*> fields[] = {
      {"h", "%8D\xff~"}, {"%8D", "\xc3\xa9"}, {"%FF", "%8D\xff~"}, {"h", "a%FFb"},
      {"\xff", "\xc3\xa9t\xe9"}, {"h", "%C3%A9"}, {"h", "~%7E\x7f"}, {"h", "\xff"}};
  for (const auto& [address, station] : fields) {
    const std::string line =
        "--server-address={" + std::string(address) + "} --server-port=1 --station={" + station + "}";
    Session first(line, Session::Form::hand_over);
    std::ostringstream out;
    first.write(out);
    Session back(out.str(), Session::Form::hand_over);
    EXPECT_TRUE(back.station.equals(first.station)) << line << " -> " << out.str();
    EXPECT_EQ(back.name.to_string(), first.name.to_string()) << line << " -> " << out.str();
    for (unsigned char c : out.str()) EXPECT_LT(c, 0x80) << out.str();
  }
}

// The joined line itself and the scrubbing are tested in lib/core.
TEST(ArgumentVector, RejoinedLineReadsBack) {
  std::string items[] = {"/usr/bin/setwright", "--station=Weir 3", "--user-name={a b}", "--password=top secret",
                         "plain word", "--server-port=7000"};
  char* argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = items[i].data();
  const std::string line = Qel::join_arguments(6, argv, SessionText::argument_grouping);
  Session s(line);
  EXPECT_EQ(s.station.to_utf8().to_string(), "Weir 3");
  EXPECT_EQ(s.user_name.to_utf8().to_string(), "a b");
  EXPECT_EQ(s.password.to_utf8().to_string(), "top secret");
}

TEST(FuzzCorpus, ReadersReplayWithoutBreakingAProperty) {
  qel::platform::testing::PrivateRuntimeDir runtime;
  int files = 0;
  for (const char* entry : {"handover", "config"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::string("fuzz/corpus/") + entry)) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      if (std::string(entry) == "handover")
        Setwright::Fuzz::session_line_one_input(data, bytes.size());
      else
        Setwright::Fuzz::config_file_one_input(data, bytes.size());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
