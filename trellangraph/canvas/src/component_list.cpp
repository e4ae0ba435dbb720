#include "trellangraph/component_list.h"

#include "trellangraph/graph_model.h"
#include "trellangraph/my_canvas.h"
#include "trellangraph/my_node.h"

#include <wx/dcmemory.h>
#include <wx/menu.h>

#include <algorithm>

namespace TrellanGraph {

namespace {

// Picture heights of the node list, 64 pixels wide.
int node_picture_height(int32 key) {
  switch (key) {
    case 44: return 35;
    case 40: return 33;
    case 43: return 48;
    case 42: return 51;
    case 52: return 54;
    case 41: return 41;
    case 63: return 45;
    case 54: return 48;
    case 60: return 17;
    case 64: return 58;
    case 45: return 42;
    default: return 64;
  }
}

// A colour of its own for each device type's panel.
wxColour node_picture_panel(int32 key) {
  const unsigned char hue = static_cast<unsigned char>((key * 53) % 200 + 40);
  return wxColour(hue, static_cast<unsigned char>(255 - hue), 160);
}

}  // namespace

wxImage node_picture(int32 key) {
  const int h = node_picture_height(key);
  wxBitmap bitmap(64, h, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (key == -1) {
      // A desktop computer: screen on a stand, keyboard below.
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(wxBrush(wxColour(80, 80, 80)));
      dc.DrawRectangle(8, 2, 48, 36);
      dc.SetBrush(wxBrush(wxColour(90, 160, 230)));
      dc.DrawRectangle(12, 6, 40, 28);
      dc.SetBrush(wxBrush(wxColour(80, 80, 80)));
      dc.DrawRectangle(28, 38, 8, 8);
      dc.DrawRectangle(18, 46, 28, 3);
      dc.SetBrush(wxBrush(wxColour(200, 200, 200)));
      dc.DrawRectangle(4, 52, 56, 10);
    } else if (key != 0) {
      // A logger or interface: case, coloured front panel, terminal strip.
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(wxBrush(wxColour(170, 170, 170)));
      dc.DrawRoundedRectangle(1, 1, 62, h - 2, 3);
      dc.SetBrush(wxBrush(node_picture_panel(key)));
      dc.DrawRectangle(6, 4, 52, std::max(4, h / 2 - 4));
      dc.SetBrush(*wxBLACK_BRUSH);
      for (int x = 8; x < 56; x += 6) dc.DrawRectangle(x, h - 8, 3, 4);
    }
    dc.SelectObject(wxNullBitmap);
  }
  wxImage image = bitmap.ConvertToImage();
  image.InitAlpha();
  if (key == 0)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 64; ++x) image.SetAlpha(x, y, 0);
  return image;
}

}  // namespace TrellanGraph

wxBEGIN_EVENT_TABLE(ComponentList, wxListCtrl)
  EVT_MENU_RANGE(ComponentList::first_command_id, 32767, ComponentList::on_menu)
  EVT_LIST_ITEM_RIGHT_CLICK(wxID_ANY, ComponentList::on_item_right_click)
  EVT_LIST_ITEM_SELECTED(wxID_ANY, ComponentList::on_item_selected)
  EVT_SET_FOCUS(ComponentList::on_focus)
wxEND_EVENT_TABLE()

ComponentList::ComponentList(MyCanvas* owner, wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL,
                 wxDefaultValidator, "listCtrl"),
      canvas(owner) {
  for (int32 key : TrellanGraph::node_picture_keys) {
    const wxImage picture = TrellanGraph::node_picture(key);
    const int w = picture.GetWidth() * 16 / 64, h = picture.GetHeight() * 16 / 64;
    wxImage small = picture.Scale(w, h, wxIMAGE_QUALITY_HIGH);
    // Centred on the list's 16 x 16 square.
    wxImage square(16, 16);
    square.InitAlpha();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) square.SetAlpha(x, y, 0);
    square.Paste(small, (16 - w) / 2, (16 - h) / 2, wxIMAGE_ALPHA_BLEND_COMPOSE);
    image_of[key] = images.Add(wxBitmap(square));
  }
  SetImageList(&images, wxIMAGE_LIST_SMALL);
}

int ComponentList::picture_of(int32 key) const {
  auto it = image_of.find(key);
  return it == image_of.end() ? image_of.at(0) : it->second;
}

void ComponentList::refresh(MyCanvas* from) {
  DeleteAllItems();
  highlighted = nullptr;
  std::vector<TrellanGraph::NodeListInput> inputs;
  for (const auto& shape : from->get_shapes()) {
    auto* node = dynamic_cast<MyNode*>(shape.get_rep());
    if (node == nullptr) continue;
    TrellanGraph::NodeListInput input;
    input.address = node->get_address();
    input.is_server = node->is_tracked_router();
    input.has_device = static_cast<bool>(node->get_device());
    if (input.has_device) {
      TrellanGraph::TrackerNode record;
      record.device = node->get_device();
      input.name = TrellanGraph::station_name(record);
      input.device_type = int32(node->get_device()->get_device_type());
    }
    inputs.push_back(std::move(input));
  }
  rows = TrellanGraph::make_node_list(inputs, sort_by_name);
  long index = 0;
  for (const auto& row : rows) {
    const long item = InsertItem(index++, Qel::Panels::to_wx(row.label), picture_of(row.picture));
    SetItemData(item, row.address);
  }
}

wxSize ComponentList::DoGetBestClientSize() const {
  wxSize best = wxListCtrl::DoGetBestClientSize();
  // The picture, the gaps around it and the text, and a scroll bar's room.
  const int row = images.GetSize().x + 12 + GetTextExtent(typical_row).x + 20;
  best.x = std::max(best.x, row);
  return best;
}

long ComponentList::find_row(uint16 address) const {
  for (long row = 0; row < GetItemCount(); ++row)
    if (GetItemData(row) == address) return row;
  return -1;
}

void ComponentList::set_highlight(MyNode* node) {
  if (node != nullptr) {
    const long row = find_row(node->get_address());
    // A node without a row selects nothing.
    if (row < 0) return;
    EnsureVisible(row);
    SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    highlighted = node;
    return;
  }
  if (highlighted == nullptr) return;
  const long row = find_row(highlighted->get_address());
  if (row >= 0) SetItemState(row, 0, wxLIST_STATE_SELECTED);
  highlighted = nullptr;
}

void ComponentList::select_row_node(long row) {
  if (row < 0 || row >= GetItemCount()) return;
  if (MyNode* node = canvas->set_menu_node(uint16(GetItemData(row)))) canvas->select_node(node);
}

void ComponentList::on_item_selected(wxListEvent& event) { select_row_node(event.GetIndex()); }

void ComponentList::on_item_right_click(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0 || row >= GetItemCount()) return;
  MyNode* node = canvas->set_menu_node(uint16(GetItemData(row)));
  if (node == nullptr) return;
  wxMenu menu;
  canvas->build_node_menu(&menu, node);
  if (menu.GetMenuItemCount() > 0) PopupMenu(&menu, event.GetPoint());
}

void ComponentList::on_menu(wxCommandEvent& event) { wxQueueEvent(canvas->GetEventHandler(), event.Clone()); }

void ComponentList::on_focus(wxFocusEvent& event) {
  select_row_node(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
  event.Skip();
}
