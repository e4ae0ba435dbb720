// The controls' text rules, without windows.
#include "qel/settings_panels/address_text.h"
#include "qel/settings_panels/connection_state.h"
#include "qel/settings_panels/html_text.h"
#include "qel/settings_panels/nesting_guard.h"
#include "qel/settings_panels/spin_rules.h"
#include "qel/settings_panels/text_filter.h"
#include "qel/settings_panels/time_fields.h"
#include "qel/settings_panels/version_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Qel::Panels;

TEST(CharacterFilter, KeysAndPaste) {
  const CharacterFilter digits(U"9876543210.", false);
  const CharacterFilter refuse_signs(U"+-", true);
  const CharacterFilter none;
  struct Case {
    const CharacterFilter& filter;
    int key;
    char32_t c;
    bool ctrl;
    bool passes;
  } cases[] = {
      {none, 'x', U'x', false, true},          {refuse_signs, '+', U'+', false, false},
      {refuse_signs, '5', U'5', false, true},  {digits, '.', U'.', false, true},
      {digits, 'a', U'a', false, false},       {digits, 'a', U'a', true, true},
      {digits, 314, 0, false, true} /*Left*/,  {digits, 316, 0, false, true} /*Right*/,
      {digits, 313, 0, false, true} /*Home*/,  {digits, 312, 0, false, true} /*End*/,
      {digits, 8, 8, false, true} /*Back*/,    {digits, 127, 127, false, true} /*Delete*/,
      {digits, 315, 0, false, false} /*Up*/,   {digits, 317, 0, false, false} /*Down*/,
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.filter.key_passes(c.key, c.c ? c.c : char32_t(c.key), c.ctrl), c.passes) << c.key;

  // "a1b2" pasted over the "x" of "axb": "12" goes in, the caret after "2".
  const EditResult pasted = splice_paste(U"axb", 1, 2, U"a1b2", digits);
  EXPECT_EQ(pasted.text, U"a12b");
  EXPECT_EQ(pasted.caret, 3u);
  const EditResult at_end = splice_paste(U"", 0, 0, U"a1b2", digits);
  EXPECT_EQ(at_end.text, U"12");
  EXPECT_EQ(at_end.caret, 2u);
  // Positions past the end are held to the text.
  EXPECT_EQ(splice_paste(U"ab", 9, 12, U"1", digits).text, U"ab1");
  const EditResult cut = cut_selection(U"abcdef", 1, 3);
  EXPECT_EQ(cut.text, U"adef");
  EXPECT_EQ(cut.caret, 1u);
}

TEST(AddressText, Ipv4Rules) {
  struct Case {
    const char* text;
    bool partial;
    bool complete;
  } cases[] = {
      {"", true, false},          {"10.", true, false},       {"10.1", true, false},
      {"192.168.1.", true, false}, {"1.2.3.4", true, true},   {"255.255.255.255", true, true},
      {"1.2.3.4.5", false, false}, {"256.1.1.1", false, false}, {"1..2", false, false},
      {"1234", false, false},     {"1.2.3.256", false, false}, {"1.a", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_ipv4_text(c.text, false), c.partial) << c.text;
    EXPECT_EQ(is_valid_ipv4_text(c.text, true), c.complete) << c.text;
  }
}

TEST(AddressText, Ipv6StateMachine) {
  struct Case {
    const char* text;
    bool partial;
    bool complete;
  } cases[] = {
      {"", true, false},
      {"fe80::1", true, true},
      {"1:2:3:4:5:6:7:8", true, true},
      {"1:2:3:4:5:6:7:8:9", false, false},
      {"1:2:3", true, false},
      {"1::2::3", false, false},
      {"12345::", false, false},
      {"2001:db8::/64", true, true},
      {"1:2:3:4:5:6:7:8::", true, true},
      {"::", true, true},
      {" fe80 :: 1 ", true, true},
      {"fe80::g", false, false},
      {"::1/6x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_ipv6_text(c.text, false), c.partial) << c.text;
    EXPECT_EQ(is_valid_ipv6_text(c.text, true), c.complete) << c.text;
  }
}

TEST(AddressText, CompletionOnFocusLoss) {
  struct Case {
    const char* text;
    const char* shown;  // null: invalid, kept with a beep
  } v4[] = {{"10", "10.0.0.0"},       {"", "0.0.0.0"},         {"10.1.", "10.1.0.0"},
            {"192.168.1.", "192.168.1.0"}, {"1.2.3.4", "1.2.3.4"}, {"300", nullptr}},
    v6[] = {{"", "::0"}, {"1:2:3", "1:2:3"}, {"fe80::1", "fe80::1"}, {"1::2::3", nullptr}};
  for (const Case& c : v4) {
    const auto out = complete_ipv4_text(c.text);
    ASSERT_EQ(out.has_value(), c.shown != nullptr) << c.text;
    if (out) {
      EXPECT_EQ(*out, c.shown);
    }
  }
  for (const Case& c : v6) {
    const auto out = complete_ipv6_text(c.text);
    ASSERT_EQ(out.has_value(), c.shown != nullptr) << c.text;
    if (out) {
      EXPECT_EQ(*out, c.shown);
    }
  }
}

TEST(TimeFields, ClockByLanguageAndHourSplit) {
  const ClockFormat us = clock_format_for(2, "en-US");
  EXPECT_EQ(us.mode, 1);
  EXPECT_EQ(us.am, "AM");
  EXPECT_EQ(us.pm, "PM");
  const ClockFormat ar = clock_format_for(1, "es-AR");
  EXPECT_EQ(ar.mode, 0);
  EXPECT_EQ(ar.am, "a. m.");
  EXPECT_EQ(ar.pm, "p. m.");
  EXPECT_EQ(clock_format_for(0, "en-US").mode, 0);
  const ClockFormat unknown = clock_format_for(2, "xx-YY");
  EXPECT_EQ(unknown.mode, 1);
  EXPECT_EQ(unknown.am, "AM");

  struct Case {
    uint32 hour;
    uint32 field;
    int ampm;
  } twelve[] = {{0, 12, 0}, {1, 1, 0}, {11, 11, 0}, {12, 12, 12}, {13, 1, 12}, {23, 11, 12}};
  for (const Case& c : twelve) {
    const HourDisplay shown = split_hour(c.hour, true);
    EXPECT_EQ(shown.field, c.field) << c.hour;
    EXPECT_EQ(shown.ampm, c.ampm) << c.hour;
    EXPECT_EQ(join_hour(c.field, c.ampm, true), c.hour);
  }
  EXPECT_EQ(split_hour(17, false).field, 17u);
  EXPECT_EQ(join_hour(17, 0, false), 17u);

  // Leaving a field above its maximum shows the maximum (24-hour: 24).
  EXPECT_EQ(hour_field_maximum(true), 12u);
  EXPECT_EQ(hour_field_maximum(false), 24u);
  EXPECT_EQ(check_time_field("13", 12).text, "12");
  EXPECT_FALSE(check_time_field("24", hour_field_maximum(false)).beep);
  EXPECT_TRUE(check_time_field("25", hour_field_maximum(false)).beep);
  EXPECT_EQ(check_time_field("25", hour_field_maximum(false)).text, "24");
  EXPECT_FALSE(check_time_field("07", 59).beep);
  EXPECT_EQ(leading_number("12x"), 12u);
  EXPECT_EQ(leading_number(""), 0u);
}

TEST(HtmlText, PageFraming) {
  const std::string meta = "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">";
  struct Case {
    const char* source;
    std::string framed;
  } cases[] = {
      {"plain", "<html><head>" + meta + "</head><body>\nplain\n</body></html>"},
      {"<html><head><title>t</title></head></html>",
       "<html><head>\n" + meta + "\n<title>t</title></head></html>"},
      {"<HTML><HEAD></HEAD>x</HTML>", "<HTML><HEAD>\n" + meta + "\n</HEAD>x</HTML>"},
      {"<html><body>b</body></html>", "<html><body>b</body></html>"},
  };
  EXPECT_STREQ(page_charset(), "UTF-8");
  for (const Case& c : cases) EXPECT_EQ(frame_html_page(c.source, page_charset()), c.framed) << c.source;
}

TEST(HtmlText, HelpLinksStayInTheHelpFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qelpanels_help_" + std::to_string(::getpid()));
  fs::create_directories(root / "help" / "doc");
  std::ofstream(root / "help" / "doc" / "a.html") << "<p>a</p>";
  std::ofstream(root / "secret.html") << "<p>s</p>";
  std::ofstream(root / "help" / "index.html") << "<p>i</p>";
  const std::string folder = (root / "help").string() + "/";
  struct Case {
    const char* href;
    LinkAction action;
  } cases[] = {
      {"#x", LinkAction::inside},
      {"?q", LinkAction::inside},
      {"https://example.org/a", LinkAction::browser},
      {"HTTP://example.org/", LinkAction::browser},
      {"doc/a.html", LinkAction::show},
      {"doc\\a.html#part", LinkAction::show},
      {"../secret.html", LinkAction::refuse},
      {"/etc/passwd", LinkAction::refuse},
      {"doc/a.html/../../../secret.html", LinkAction::refuse},
      {"file:///etc/passwd", LinkAction::refuse},
      {"mailto:a@b", LinkAction::refuse},
      {"x.exe", LinkAction::refuse},
      {"javascript:alert(1)http://", LinkAction::refuse},
      {"", LinkAction::refuse},
  };
  for (const Case& c : cases) EXPECT_EQ(route_help_link(c.href, folder).action, c.action) << c.href;
  EXPECT_EQ(route_help_link("doc/a.html", folder).target, (root / "help" / "doc" / "a.html").string());
  EXPECT_EQ(route_help_link("doc/a.html", "").action, LinkAction::refuse);
  // From a page below the help folder, links may go up to it, not beyond.
  const std::string doc = (root / "help" / "doc").string() + "/";
  EXPECT_EQ(route_help_link("../index.html", doc, folder).action, LinkAction::show);
  EXPECT_EQ(route_help_link("../../secret.html", doc, folder).action, LinkAction::refuse);
  EXPECT_EQ(route_help_link("../index.html", doc).action, LinkAction::refuse);
  EXPECT_EQ(folder_of("file:///srv/help/index.html"), "/srv/help/");
  EXPECT_EQ(folder_of("index.html"), "");
  fs::remove_all(root);
}

TEST(HtmlText, MessageDialogRedirectsAndButtons) {
  EXPECT_EQ(redirect_relative_url("file:///lib", "pic.png").value(), "file:///lib/pic.png");
  EXPECT_FALSE(redirect_relative_url("file:///lib", "file:///other/pic.png"));
  EXPECT_FALSE(redirect_relative_url("file:///lib", "file:///lib/pic.png"));
  EXPECT_FALSE(redirect_relative_url("", "pic.png"));

  const MessageButtons yes_no = message_buttons(0xA | 0x80);
  EXPECT_FALSE(yes_no.ok);
  EXPECT_TRUE(yes_no.yes_no);
  EXPECT_EQ(yes_no.default_id, 5104);
  EXPECT_FALSE(message_buttons(0).any());
  const MessageButtons ok_cancel = message_buttons(0x4 | 0x10);
  EXPECT_TRUE(ok_cancel.ok && ok_cancel.cancel && !ok_cancel.yes_no);
  EXPECT_EQ(ok_cancel.default_id, 5100);
}

TEST(ConnectionState, NamesAndColours) {
  struct Case {
    int32 state;
    const char* text;
    BoxFill fill;
    bool white;
  } cases[] = {{0, "Connecting: localhost", BoxFill::cyan, false},
               {1, "Connected: localhost", BoxFill::green, false},
               {2, "Disconnected: localhost", BoxFill::red, true},
               {7, "Unknown: localhost", BoxFill::none, false},
               {-1, "Unknown: localhost", BoxFill::none, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(connection_text(c.state, "localhost"), c.text);
    EXPECT_EQ(state_look(c.state).fill, c.fill);
    EXPECT_EQ(state_look(c.state).white_text, c.white);
  }
  EXPECT_EQ(box_place(300, 120).x, 179);
  EXPECT_EQ(box_place(300, 120).y, 2);
}

TEST(SpinRules, RangeStepsEditsAndLeaving) {
  SpinModel spin(1, 4094, 4094);
  EXPECT_FALSE(spin.step(+1));
  EXPECT_EQ(spin.value(), 4094);
  EXPECT_TRUE(spin.step(-1));
  EXPECT_EQ(spin.value(), 4093);
  // Typing 5000 keystroke by keystroke: the last one is invalid, 500 stays.
  for (const char* text : {"5", "50", "500"}) EXPECT_TRUE(spin.edit(text));
  EXPECT_FALSE(spin.edit("5000"));
  EXPECT_FALSE(spin.valid());
  EXPECT_EQ(spin.value(), 500);
  SpinModel::Leave left = spin.leave("5000");
  EXPECT_TRUE(left.rewrite);
  EXPECT_EQ(left.text, "4094");
  left = spin.leave("");
  EXPECT_EQ(left.text, "1");
  EXPECT_FALSE(spin.leave("1").rewrite);
  EXPECT_FALSE(spin.set_value(0));
  EXPECT_EQ(spin.value(), 1);
  int32 n = 0;
  EXPECT_FALSE(whole_number("12a", n));
  EXPECT_FALSE(whole_number("", n));
  EXPECT_FALSE(whole_number("99999999999", n));
  EXPECT_TRUE(whole_number("-12", n));
  EXPECT_EQ(n, -12);
  EXPECT_EQ(leading_long("  -7x"), -7);
  EXPECT_EQ(leading_long("99999999999"), 2147483647);
}

TEST(NestingGuard, ActiveWhileAnyGuardLives) {
  EXPECT_FALSE(Qel::NestingGuard::is_active());
  {
    Qel::NestingGuard outer;
    {
      Qel::NestingGuard inner;
      EXPECT_TRUE(Qel::NestingGuard::is_active());
    }
    EXPECT_TRUE(Qel::NestingGuard::is_active());
  }
  EXPECT_FALSE(Qel::NestingGuard::is_active());
}

TEST(VersionLine, NumbersAndUnknown) {
  EXPECT_EQ(format_version_line(Qel::VersionNumber("2.16.2")), "Version 2.16.02 ");
  EXPECT_EQ(format_version_line(Qel::VersionNumber("1.3 beta")), "Version 1.03 beta");
  EXPECT_EQ(format_version_line(Qel::VersionNumber()), "Version unknown");
}
