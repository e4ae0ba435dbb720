// The fixed tables: texts shown exactly as written, event ids from their
// names, zoom steps at both ends.
#include "trellangraph/texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace TrellanGraph;

TEST(Texts, ExactTextsWithTheirBlanksAndLineEnds) {
  struct Case {
    const Qel::LocalStringLoader& context;
    uint32 id;
    const char* text;
  } cases[] = {
      {my_node_strings(), 20, "  Ping failed: "},
      {my_node_strings(), 24, " msec"},
      {my_node_strings(), 31, "% loss),\n"},
      {my_node_strings(), 32, "Approximate round trip times in milli-seconds:\n"},
      {my_node_strings(), 15, "invalid Trellan address specified"},
      {node_finder_dialog_strings(), 2, "\n    Select a port to search on:"},
      {node_finder_dialog_strings(), 15, "Invalid server permissions"},
      {settings_dialog_strings(), 1, "Apply && Close"},
      {settings_dialog_strings(), 11,
       "The settings for this device have been modified.\r\nDo you want to apply your changes?"},
      {component_list_strings(), 6, "Search for Neighbours"},
      {my_frame_strings(), 46, "Zoom Out"},
      {ping_dialog_strings(), 15, "server"},
      {my_canvas_strings(), 1, "Unable to create working directory \""},
      {my_canvas_strings(), 2, "\" because: "},
      {my_canvas_strings(), 22, " from "},
      {my_canvas_strings(), 19, "router)"},
      {my_canvas_strings(), 30, "Failed to start broadcast reset: Transaction already pending"},
      {my_canvas_strings(), 58, "Change server address failed: invalid device name"},
      {my_app_strings(), 4, "There was a critical error reading the settings library:\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.context[c.id].to_string(), c.text) << c.id;
}

TEST(Texts, TableSizesContextsAndUnknownIds) {
  register_strings();
  struct Case {
    const Qel::LocalStringLoader& context;
    const char* name;
    size_t size;
  } cases[] = {{component_list_strings(), "ComponentList", 8},  {my_frame_strings(), "MyFrame", 43},
               {my_node_strings(), "MyNode", 38},               {node_finder_dialog_strings(), "NodeFinderDialog", 19},
               {ping_dialog_strings(), "PingDialog", 15},       {settings_dialog_strings(), "SettingsDialog", 12},
               {my_canvas_strings(), "MyCanvas", 58},           {my_app_strings(), "MyApp", 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.context.get_strings().size(), c.size) << c.name;
    EXPECT_EQ(c.context.get_context_name().to_string(), c.name);
    EXPECT_EQ(c.context.get_product_name().to_string(), "TrellanGraph");
    EXPECT_EQ(c.context.get_version_text().to_string(), "2.16");
  }
  // MyFrame has no texts 19, 20 and 42.
  EXPECT_THROW(my_frame_strings()[42], std::invalid_argument);
  EXPECT_THROW(my_node_strings()[39], std::invalid_argument);
}

TEST(Texts, EventIdsAreTheCrcOfTheirNames) {
  // CRC-32 (reflected 0xEDB88320) of the names, worked out beforehand.
  EXPECT_EQ(EventIds::ping_dialog_closed, 886661092u);
  EXPECT_EQ(EventIds::connect, 706792106u);
  EXPECT_EQ(EventIds::ping_log, 2976639618u);
  EXPECT_STREQ(EventNames::start_settings_manager, "SettingsDialog::event_start_settings_manager");
}

TEST(ZoomSteps, BothEndsAndScalesBetweenSteps) {
  struct Case {
    double scale, in, out;
  } cases[] = {{64.0, 64.0, 32.0}, {0.25, 0.5, 0.25}, {0.3, 0.5, 0.25},
               {1.0, 1.25, 0.5},   {100.0, 100.0, 64.0}, {0.1, 0.25, 0.1}};
  for (const Case& c : cases) {
    EXPECT_EQ(zoom_in(c.scale), c.in) << c.scale;
    EXPECT_EQ(zoom_out(c.scale), c.out) << c.scale;
  }
  int steps = 0;
  while (zoom_steps[steps].scale > 0) ++steps;
  EXPECT_STREQ(zoom_steps[steps - 1].label, "6400%");
  EXPECT_STREQ(zoom_steps[steps].label, "");
}
