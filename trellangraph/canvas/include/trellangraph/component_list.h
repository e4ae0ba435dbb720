// The node list beside the graph: one row per node with its device's
// picture and a label of station name and address (rows and order from
// make_node_list). Selecting a row selects the node on the canvas; a right
// click opens the node's menu, whose commands go to the canvas.
#pragma once

#include "trellangraph/node_list.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <map>
#include <vector>

class MyCanvas;
class MyNode;

class ComponentList : public wxListCtrl {
public:
  ComponentList(MyCanvas* canvas, wxWindow* parent);

  void set_sort_by_name(bool sort) { sort_by_name = sort; }
  bool is_sort_by_name() const { return sort_by_name; }
  // Refills the rows from the canvas's nodes.
  void refresh(MyCanvas* canvas);
  // Selects the node's row; null unselects the row highlighted before.
  void set_highlight(MyNode* node);
  // The image list index of a picture key (device type, -1 computer, 0 empty).
  int picture_of(int32 key) const;
  const std::vector<TrellanGraph::NodeListRow>& get_rows() const { return rows; }

  // Handlers (public so that tests drive them with synthetic events).
  void on_item_selected(wxListEvent& event);
  void on_item_right_click(wxListEvent& event);
  void on_menu(wxCommandEvent& event);
  void on_focus(wxFocusEvent& event);

  enum { first_command_id = 6000 };

  // The list's best width is that of a row of a usual station name beside
  // its picture, so that the pane it opens in shows the names whole.
  static constexpr const char* typical_row = " [4094] Station name 4094 ";

protected:
  wxSize DoGetBestClientSize() const override;

private:
  long find_row(uint16 address) const;
  void select_row_node(long row);

  MyCanvas* canvas;
  bool sort_by_name = false;
  MyNode* highlighted = nullptr;
  wxImageList images{16, 16, true, 1};
  std::map<int32, int> image_of;
  std::vector<TrellanGraph::NodeListRow> rows;

  wxDECLARE_EVENT_TABLE();
};

namespace TrellanGraph {
// The node list's device pictures, 64 pixels wide, drawn in code: a front
// view of each device type, the computer (-1) and an empty picture (0).
wxImage node_picture(int32 key);
}  // namespace TrellanGraph
