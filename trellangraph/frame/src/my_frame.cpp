#include "trellangraph/my_frame.h"

#include "qel/core/registry_manager.h"
#include "qel/core/report.h"
#include "qel/core/string_context.h"
#include "qel/core/version_number.h"
#include "qel/core/utils.h"
#include "qel/core/languages.h"
#include "qel/messaging/router.h"
#include "qel/messaging/socket_connection.h"
#include "qel/platform/files.h"
#include "qel/platform/window_manager.h"
#include "qel/settings_panels/wx/about.h"
#include "qel/settings_panels/wx/art.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/wx/dlg_login.h"
#include "qel/settings_panels/wx/named_button.h"
#include "trellangraph/component_list.h"
#include "trellangraph/frame_logic.h"
#include "trellangraph/my_node.h"
#include "trellangraph/texts.h"

#include <cstdlib>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/html/helpctrl.h>
#include <wx/html/htmprint.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::function<void()> MyFrame::on_frame_destroyed;

namespace {

wxString frame_text(uint32 id) { return Qel::Panels::to_wx(TrellanGraph::my_frame_strings()[id]); }

const char* const pane_canvas = "canvas";
const char* const pane_toolbar = "toolbar";
const char* const pane_node_list = "node-list";
const char* const pane_log = "log-window";
const char* const pane_status = "statusbar";

// The string files of the user's language, from the folder the registry
// names ("Languages"); the language is the registry's "Language", else the
// user's own.
void frame_load_languages() {
  StrAsc folder;
  Qel::Win32::read_registry_value(folder, "Languages", Qel::Win32::RegistryRoot::local_machine);
  if (folder.empty()) return;
  uint32 language = 0;
  if (!Qel::Win32::read_registry_dword(language, "Language", Qel::Win32::RegistryRoot::current_user) ||
      language == 0)
    language = Qel::get_user_language_id();
  try {
    Qel::LocalStringLoader::load_string_files(folder, language);
  } catch (const std::exception&) {
  }
}

// Draws a message on the lines of its own line breaks, each line whole:
// the message column is as wide as the widest line (the grid scrolls
// sideways), so a message is read on one line as it was logged. Drawing and
// fitting break the lines alike.
class LogTextRenderer : public wxGridCellStringRenderer {
public:
  static constexpr int margin = 2;

  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool selected) override {
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);
    SetTextColoursAndFont(grid, attr, dc, selected);
    int horizontal = wxALIGN_LEFT, vertical = wxALIGN_TOP;
    attr.GetAlignment(&horizontal, &vertical);
    wxRect inner = rect;
    inner.Deflate(margin);
    grid.DrawTextRectangle(dc, lines(grid.GetCellValue(row, col)), inner, horizontal, vertical);
  }
  int GetBestHeight(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col, int) override {
    dc.SetFont(attr.GetFont());
    return best_height(grid.GetCellValue(row, col), dc.GetCharHeight());
  }
  // The height of the text's lines, the line height given.
  static int best_height(const wxString& text, int line_height) {
    const std::size_t count = lines(text).size();
    return int(std::max<std::size_t>(count, 1)) * line_height + 2 * margin;
  }
  // The width of the text's widest line in the context's font, margins
  // included.
  static int best_width(wxDC& dc, const wxString& text) {
    int widest = 0;
    for (const wxString& line : lines(text)) widest = std::max(widest, dc.GetTextExtent(line).x);
    return widest + 2 * margin;
  }
  wxGridCellRenderer* Clone() const override { return new LogTextRenderer(*this); }

  // The text's lines: broken at its line feeds only.
  static wxArrayString lines(const wxString& text) { return wxSplit(text, '\n', '\0'); }
};

}  // namespace

MyFrame::MyFrame(Qel::SharedPtr<Qel::LoginManager> logins, Qel::SharedPtr<TrellanGraph::AppConfig> configuration,
                 const wxString& title, const wxPoint& position, const wxSize& size, long style)
    : wxFrame(nullptr, wxID_ANY, title, position, size, style, "frame"),
      login_manager(logins),
      config(configuration) {
  qel::platform::show_frame_at_once(*this);
  // The stored place is the outer rectangle (save_window_state): set as such.
  qel::platform::set_outer_rect(*this, wxRect(GetPosition(), GetSize()));
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  frame_load_languages();
  summary_printing = new wxHtmlEasyPrinting("Settings Summary Printing", nullptr);
  static bool art_installed = false;
  if (!art_installed) {
    wxArtProvider::Push(new QelArtProvider);
    art_installed = true;
  }
  help = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, nullptr);
  if (std::getenv("ToolbarPort") != nullptr) start_toolbar_link();
  SetIcon(wxArtProvider::GetIcon(art_id_connect, wxART_OTHER, wxSize(32, 32)));

  aui_manager.SetManagedWindow(this);
  aui_manager.SetFlags(wxAUI_MGR_ALLOW_FLOATING | wxAUI_MGR_ALLOW_ACTIVE_PANE | wxAUI_MGR_TRANSPARENT_HINT |
                       wxAUI_MGR_VENETIAN_BLINDS_HINT | wxAUI_MGR_LIVE_RESIZE);
  build_menus_and_toolbar();
  SetMinSize(wxSize(150, 150));

  canvas = new MyCanvas(this, login_manager, this, config);
  canvas->set_link_filter(2, false);
  canvas->set_show_metrics(config->show_metrics);
  aui_manager.AddPane(canvas, wxAuiPaneInfo().Name(pane_canvas).CenterPane().PaneBorder(true));
  build_node_list_pane();
  build_log_pane();

  status_bar = new MyStatusBar(this, wxID_ANY, this);
  aui_manager.AddPane(status_bar, wxAuiPaneInfo()
                                      .Name(pane_status)
                                      .Bottom()
                                      .Fixed()
                                      .CloseButton(false)
                                      .Floatable(false)
                                      .CaptionVisible(false)
                                      .Gripper(false)
                                      .MinSize(wxSize(-1, status_bar->GetSize().y)));
  default_perspective = aui_manager.SavePerspective();
  SetBackgroundColour(toolbar->GetBackgroundColour());
  if (!config->update_last_language() && !config->internal_layout.empty())
    aui_manager.LoadPerspective(Qel::Panels::to_wx(config->internal_layout), true);
  canvas->show_navigation(config->show_nav_window);
  canvas->show_pan_buttons(config->show_pan_btns);
  show_log_check->SetValue(pane_shown(pane_log));
  show_metrics_check->SetValue(config->show_metrics);
  show_list_check->SetValue(pane_shown(pane_node_list));

  Bind(wxEVT_CLOSE_WINDOW, &MyFrame::on_close_window, this);
  Bind(wxEVT_CHAR_HOOK, &MyFrame::on_char_hook, this);
  Bind(wxEVT_UPDATE_UI, &MyFrame::on_update_ui, this, 5999, 6019);
  Bind(wxEVT_MENU, &MyFrame::on_select_server, this, id_select_server);
  Bind(wxEVT_BUTTON, &MyFrame::on_select_server, this, id_select_server);
  Bind(wxEVT_MENU, &MyFrame::on_print, this, id_print);
  Bind(wxEVT_MENU, &MyFrame::on_exit, this, wxID_EXIT);
  for (int id : {id_show_list_view, id_show_log, id_show_tool_bar, id_show_status_bar}) {
    Bind(wxEVT_MENU, &MyFrame::on_show_pane, this, id);
    Bind(wxEVT_CHECKBOX, &MyFrame::on_show_pane, this, id);
  }
  Bind(wxEVT_MENU, &MyFrame::on_show_hop_metrics, this, id_show_hop_metrics);
  Bind(wxEVT_CHECKBOX, &MyFrame::on_show_hop_metrics, this, id_show_hop_metrics);
  Bind(wxEVT_MENU, &MyFrame::on_unlock_all_positions, this, id_unlock_all);
  Bind(wxEVT_MENU, &MyFrame::on_restore_default_view, this, id_restore_default_view);
  Bind(wxEVT_MENU, &MyFrame::on_network_item, this, TrellanGraph::network_item_first_id,
       TrellanGraph::network_item_last_id);
  Bind(wxEVT_MENU, &MyFrame::on_help, this, id_help);
  Bind(wxEVT_MENU, &MyFrame::on_about, this, wxID_ABOUT);
  Bind(wxEVT_CHOICE, &MyFrame::on_router_choice, this, id_router_choice);
  Bind(wxEVT_TOOL, &MyFrame::on_zoom_step, this, id_zoom_in);
  Bind(wxEVT_TOOL, &MyFrame::on_zoom_step, this, id_zoom_out);
  Bind(wxEVT_COMBOBOX, &MyFrame::on_zoom_text, this, id_zoom_box);
  Bind(wxEVT_TEXT_ENTER, &MyFrame::on_zoom_text, this, id_zoom_box);
  Bind(wxEVT_CHECKBOX, &MyFrame::on_sort_by_name, this, id_sort_by_name);
  Bind(wxEVT_BUTTON, &MyFrame::on_clear_log, this, id_clear_log);
  Bind(wxEVT_CHECKBOX, &MyFrame::on_pause_log, this, id_pause);
  Bind(wxEVT_BUTTON, &MyFrame::on_save_log, this, id_save_log);
  Bind(wxEVT_SIZE, &MyFrame::on_size, this);
  Bind(wxEVT_MOVE, &MyFrame::on_move, this);
  Bind(wxEVT_MAXIMIZE, &MyFrame::on_maximize, this);

  if (!toolbar_link) canvas->start_timers();
  SendSizeEvent(wxSEND_EVENT_POST);
  aui_manager.Update();
  fit_toolbar_width();
  UpdateWindowUI(wxUPDATE_UI_RECURSE);
  if (GetMenuBar() != nullptr) GetMenuBar()->UpdateMenus();
}

MyFrame::~MyFrame() {
  if (menu_timer_id != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(menu_timer_id);
  if (on_frame_destroyed) on_frame_destroyed();
  // The Select Server item, while out of the File menu, is ours.
  if (file_menu->FindItem(id_select_server) == nullptr) delete select_server_item;
  delete help;
  delete summary_printing;
  aui_manager.UnInit();
  if (toolbar_link) toolbar_link->stop();
  toolbar_link.clear();
  network_mapper.clear();
}

// ---- panes -------------------------------------------------------------------

void MyFrame::build_menus_and_toolbar() {
  auto* bar = new wxMenuBar;
  file_menu = new wxMenu;
  select_server_item = file_menu->Append(id_select_server, frame_text(1), frame_text(2));
  file_menu->Append(id_print, frame_text(3), frame_text(4));
  file_menu->Append(wxID_EXIT, frame_text(5), frame_text(6));
  view_menu = new wxMenu;
  view_menu->AppendCheckItem(id_show_list_view, frame_text(7), frame_text(8));
  view_menu->AppendCheckItem(id_show_log, frame_text(9), frame_text(10));
  view_menu->AppendCheckItem(id_show_hop_metrics, frame_text(11), frame_text(12));
  view_menu->AppendSeparator();
  view_menu->AppendCheckItem(id_show_tool_bar, frame_text(13), frame_text(14));
  view_menu->AppendCheckItem(id_show_status_bar, frame_text(15), frame_text(16));
  view_menu->AppendSeparator();
  view_menu->Append(id_unlock_all, frame_text(17), frame_text(18));
  view_menu->AppendSeparator();
  view_menu->Append(id_restore_default_view, frame_text(39), frame_text(40));
  network_menu = new wxMenu;
  auto* help_menu = new wxMenu;
  help_menu->Append(id_help, frame_text(21), frame_text(22));
  help_menu->AppendSeparator();
  help_menu->Append(wxID_ABOUT, frame_text(23), frame_text(24));
  bar->Append(file_menu, frame_text(25));
  bar->Append(view_menu, frame_text(26));
  bar->Append(network_menu, frame_text(27));
  bar->Append(help_menu, frame_text(28));
  SetMenuBar(bar);
  bar->EnableTop(2, false);

  toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  toolbar->AddControl(new TransparentLabel(frame_text(29), toolbar, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           0, "TransparentLabel"));
  router_choice = new wxChoice(toolbar, id_router_choice, wxDefaultPosition, wxSize(180, -1), 0, nullptr, 0,
                               wxDefaultValidator, "choice");
  router_choice->SetMinSize(wxSize(180, -1));
  toolbar->AddControl(router_choice);
  toolbar->AddSeparator();
  auto make_check = [&](int id, uint32 text) {
    // The box is transparent and shows the toolbar's background as it is;
    // a background colour of its own would make GTK draw no check mark.
    auto* check = new MyCheckBox(toolbar, id, frame_text(text), wxDefaultPosition, wxDefaultSize, 0, "MyCheckBox");
    toolbar->AddControl(check);
    return check;
  };
  show_list_check = make_check(id_show_list_view, 30);
  show_log_check = make_check(id_show_log, 31);
  show_metrics_check = make_check(id_show_hop_metrics, 32);
  toolbar->AddSeparator();
  toolbar->AddTool(id_zoom_out, frame_text(45), wxArtProvider::GetBitmap(art_id_zoom_out, "wxART_TOOLBAR_C"),
                   frame_text(46));
  toolbar->AddTool(id_zoom_in, frame_text(43), wxArtProvider::GetBitmap(art_id_zoom_in, "wxART_TOOLBAR_C"),
                   frame_text(44));
  wxArrayString steps;
  for (const TrellanGraph::ZoomStep* step = TrellanGraph::zoom_steps; step->scale > 0; ++step)
    steps.Add(step->label);
  zoom_box = new wxComboBox(toolbar, id_zoom_box, "100%", wxDefaultPosition, wxSize(90, -1), steps,
                            wxCB_DROPDOWN | wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
  toolbar->AddControl(zoom_box);
  toolbar->Realize();
  aui_manager.AddPane(toolbar,
                      wxAuiPaneInfo().Name(pane_toolbar).ToolbarPane().Top().Floatable(false).Gripper(false));
}

void MyFrame::build_node_list_pane() {
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sort_by_name_check = new MyCheckBox(panel, id_sort_by_name, frame_text(33));
  sort_by_name_check->SetValue(config->sort_by_name);
  sizer->Add(sort_by_name_check, 0, wxALL, 10);
  node_list = new ComponentList(canvas, panel);
  node_list->set_sort_by_name(config->sort_by_name);
  sizer->Add(node_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  panel->SetSizer(sizer);
  aui_manager.InsertPane(panel, wxAuiPaneInfo()
                                 .Name(pane_node_list)
                                 .Caption(frame_text(41))
                                 .BestSize(panel->GetBestSize())
                                 .MinSize(wxSize(50, 50))
                                 .Left()
                                 .Layer(0)
                                 .Row(0)
                                 .Position(0),
                      wxAUI_INSERT_ROW);
}

void MyFrame::build_log_pane() {
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  log_grid = new wxGrid(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
  log_grid->CreateGrid(0, 1, wxGrid::wxGridSelectCells);
  log_grid->EnableEditing(false);
  log_grid->EnableDragRowSize(false);
  log_grid->EnableDragColSize(false);
  log_grid->SetRowMinimalAcceptableHeight(1);
  log_grid->SetRowLabelSize(100);
  // The single message column needs no heading: the header is kept at one
  // pixel from the start, not only after the first refit, so the empty pane
  // never shows the grid's own column letter.
  log_grid->SetColLabelSize(1);
  // Each message on the lines it was logged with: the message column is as
  // wide as the widest line, at least as wide as the grid shows, and each
  // row as tall as its lines.
  log_grid->SetDefaultRenderer(new LogTextRenderer);
  log_grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (log_fit_pending) return;
    log_fit_pending = true;
    CallAfter([this] {
      log_fit_pending = false;
      if (log_grid->GetGridWindow()->GetClientSize().x != log_column_width_for) fit_log_column();
    });
  });
  sizer->Add(log_grid, 1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                              "panel");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  save_log_button = Qel::Panels::NamedButton(buttons, "button", frame_text(35), id_save_log);
  clear_log_button = Qel::Panels::NamedButton(buttons, "button", frame_text(36), id_clear_log);
  pause_check = new MyCheckBox(buttons, id_pause, frame_text(37));
  for (wxWindow* w : std::initializer_list<wxWindow*>{save_log_button, clear_log_button, pause_check})
    row->Add(w, 0, wxALIGN_CENTER | wxALL, 5);
  buttons->SetSizer(row);
  sizer->Add(buttons, 0, 0, 0);
  panel->SetSizer(sizer);
  aui_manager.InsertPane(panel, wxAuiPaneInfo()
                                 .Name(pane_log)
                                 .Caption(frame_text(34))
                                 .BestSize(wxSize(320, panel->GetBestSize().y))
                                 .MinSize(wxSize(50, 50))
                                 .Right()
                                 .Layer(0)
                                 .Row(0)
                                 .Position(0),
                      wxAUI_INSERT_ROW);
}

void MyFrame::show_pane(const char* name, bool show) {
  aui_manager.GetPane(name).Show(show);
  aui_manager.Update();
}

bool MyFrame::pane_shown(const char* name) {
  wxAuiPaneInfo& pane = aui_manager.GetPane(name);
  return pane.IsOk() && pane.IsShown();
}

// The kept size (725 wide for a new server) can be narrower than the
// toolbar in the system's font, which then cuts off the zoom box: the
// window is widened just enough, the height stays.
void MyFrame::fit_toolbar_width() {
  if (IsMaximized() || toolbar == nullptr || !pane_shown(pane_toolbar)) return;
  const wxSize size = GetSize();
  // The dock's margin left of the toolbar, kept on its right as well.
  const int margin = std::max(toolbar->GetPosition().x, 0);
  const int display = wxDisplay::GetFromWindow(this);
  const int screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea().width;
  const int width = TrellanGraph::width_for_toolbar(size.x, toolbar->GetBestSize().x + 2 * margin,
                                                    size.x - GetClientSize().x, screen);
  if (width != size.x) SetSize(width, size.y);
}

void MyFrame::on_update_ui(wxUpdateUIEvent& event) {
  bool state = false;
  MyCheckBox* check = nullptr;
  switch (event.GetId()) {
    case id_show_log: state = pane_shown(pane_log); check = show_log_check; break;
    case id_show_hop_metrics: state = config->show_metrics; check = show_metrics_check; break;
    case id_show_list_view: state = pane_shown(pane_node_list); check = show_list_check; break;
    case id_show_tool_bar: state = pane_shown(pane_toolbar); break;
    case id_show_status_bar: state = pane_shown(pane_status); break;
    default: return;
  }
  event.Check(state);
  if (check != nullptr) check->SetValue(state);
}

// ---- window state --------------------------------------------------------------

void MyFrame::save_window_state() {
  if (router_choice->GetSelection() != wxNOT_FOUND && !router_choice->GetStringSelection().empty()) {
    config->router_selection = router_choice->GetStringSelection().utf8_string();
    config->changed = true;
  }
  config->set_internal_layout(aui_manager.SavePerspective().utf8_string());
  config->set_show_nav_window(canvas->is_navigation_shown());
  config->set_show_pan_btns(canvas->are_pan_buttons_shown());
  if (IsIconized()) Iconize(false);
  const bool was_maximized = IsMaximized();
  const wxRect maximized_rect = GetRect();
  if (was_maximized) Maximize(false);
  // A window manager restores a maximised frame later than Maximize(false)
  // returns: the geometry kept from before the maximising is the restored one.
  const wxRect rect =
      was_maximized && !restored_rects.empty() ? restored_geometry(restored_rects, maximized_rect) : GetRect();
  const wxPoint position = rect.GetPosition();
  const wxSize size = rect.GetSize();
  config->xpos = position.x;
  config->ypos = position.y;
  config->width = size.x;
  config->height = size.y;
  config->maximized = was_maximized;
  config->show_metrics = show_metrics_check->GetValue();
  config->sort_by_name = sort_by_name_check->GetValue();
  config->changed = true;
}

wxRect MyFrame::restored_geometry(const std::deque<wxRect>& recent, const wxRect& maximized) {
  if (recent.empty()) return maximized;
  // Newest first: skip a geometry at the maximised place or of the maximised
  // size, and a nudge of a pixel or two at the same size (the decoration
  // changing as the frame is maximised); the one before it is the restored one.
  for (size_t i = recent.size(); i-- > 1;) {
    const wxRect& rect = recent[i];
    const wxRect& before = recent[i - 1];
    const bool nudge =
        rect.GetSize() == before.GetSize() && std::abs(rect.x - before.x) <= 2 && std::abs(rect.y - before.y) <= 2;
    if (rect.GetPosition() != maximized.GetPosition() && rect.GetSize() != maximized.GetSize() && !nudge) return rect;
  }
  return recent.front();
}

void MyFrame::note_restored_rect() {
  if (!IsShown() || IsMaximized() || IsIconized()) return;
  const wxRect rect = GetRect();
  if (!restored_rects.empty() && restored_rects.back() == rect) return;
  restored_rects.push_back(rect);
  if (restored_rects.size() > 6) restored_rects.pop_front();
}

void MyFrame::on_size(wxSizeEvent& event) {
  note_restored_rect();
  event.Skip();
}

bool MyFrame::maximize_posted = false;

void MyFrame::on_maximize(wxMaximizeEvent& event) {
  if (!maximize_posted) {
    SendSizeEvent(wxSEND_EVENT_POST);
    maximize_posted = true;
  } else {
    maximize_posted = false;
  }
  event.Skip();
}

void MyFrame::on_move(wxMoveEvent& event) {
  note_restored_rect();
  event.Skip();
}

void MyFrame::apply_server_config() {
  save_window_state();
  config->reload_for_current_server();
  qel::platform::set_outer_rect(*this, wxRect(config->xpos, config->ypos, config->width, config->height));
  if (IsMaximized() && !config->maximized)
    Maximize(false);
  else if (!IsMaximized() && config->maximized)
    Maximize(true);
  if (!config->internal_layout.empty()) aui_manager.LoadPerspective(Qel::Panels::to_wx(config->internal_layout), true);
  SendSizeEvent(wxSEND_EVENT_POST);
  aui_manager.Update();
  fit_toolbar_width();
}

void MyFrame::on_close_window(wxCloseEvent& event) {
  save_window_state();
  canvas->mark_closing();
  event.Skip();
}

void MyFrame::on_char_hook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    canvas->select_node(nullptr);
  } else if (event.GetKeyCode() == WXK_F1) {
    wxCommandEvent command(wxEVT_MENU, id_help);
    on_help(command);
  } else {
    event.Skip();
  }
}

void MyFrame::on_connection_double_clicked() {
  if (server_mode == 1) return;
  wxCommandEvent command(wxEVT_MENU, id_select_server);
  on_select_server(command);
}

// ---- log -----------------------------------------------------------------------

std::string MyFrame::add_log_message(const wxString& text) { return add_log_message_at(Qel::LgrDate::now(), text); }

std::string MyFrame::add_log_message_at(const Qel::LgrDate& time, const wxString& text) {
  const std::string stamp = TrellanGraph::log_time_stamp(time);
  if (pause_check->GetValue()) {
    pending_log.emplace_back(stamp, text);
    while (pending_log.size() > TrellanGraph::log_limit) pending_log.pop_front();
    return stamp;
  }
  if (std::size_t(log_grid->GetNumberRows()) > TrellanGraph::log_limit) {
    wxCommandEvent command(wxEVT_BUTTON, id_clear_log);
    on_clear_log(command);
  }
  // The row is there at once; its height and the scroll to it come once
  // for all the rows of this turn of the event loop (a graph's first report
  // logs a line for every link, and fitting the grid for each one kept the
  // window from answering).
  if (first_unfinished_row < 0) {
    first_unfinished_row = log_grid->GetNumberRows();
    log_grid->BeginBatch();
    CallAfter([this] { finish_log_rows(); });
  }
  add_log_row(stamp, text);
  // The longest message so far (the rows of the turn are all measured
  // when they are finished).
  TrellanGraph::log_needs_refit(text.utf8_string(), longest_log_message);
  return stamp;
}

void MyFrame::finish_log_rows() {
  if (first_unfinished_row < 0) return;
  const int rows = log_grid->GetNumberRows();
  const int first = std::min(first_unfinished_row, rows);
  first_unfinished_row = -1;
  // The new rows take the heights of their lines; a longer message widens
  // the column to its widest line.
  fit_log_rows(first, rows);
  fit_log_column();
  // The grid's scroll range follows its rows when the batch ends: only then
  // can the whole of a tall last row be brought into view.
  log_grid->EndBatch();
  if (rows > 0) {
    log_grid->MakeCellVisible(rows - 1, 0);
    log_grid->Scroll(0, -1);
  }
}

// The column and the rows fitted to all the messages, each fitted size
// becoming the minimum. (wxGrid::AutoSize would also shrink the grid window
// to its rows, leaving the pane empty below them until the frame is
// resized.)
void MyFrame::fit_log_grid() {
  log_text_width = 0;
  fit_log_rows(0, log_grid->GetNumberRows());
  fit_log_column();
  log_grid->SetColLabelSize(1);
}

// The message column as wide as the widest message line, and never
// narrower than the grid shows (no empty band beside short messages).
void MyFrame::fit_log_column() {
  log_column_width_for = log_grid->GetGridWindow()->GetClientSize().x;
  const int width = std::max({log_text_width, log_column_width_for - 2, 50});
  log_grid->SetColMinimalWidth(0, width);
  log_grid->SetColSize(0, width);
}

// Each row as tall as wxGrid::AutoSizeRow(row, true) makes it (the taller of
// its message lines and its time label, 6 pixels added, the height also the
// row's minimum), measured on one device context for all the rows; the
// widest message line is kept for the column. The toolkit's own fitting
// makes a context, sets both fonts and measures the font's line height and
// the label again for every row, which for a graph's first report (a line
// for each of a thousand links) took longer than building the graph. Time
// labels are single lines of one font, so one of them gives the height of
// all.
void MyFrame::fit_log_rows(int first, int end) {
  if (first >= end) return;
  wxGridUpdateLocker batch(log_grid);
  wxClientDC dc(log_grid->GetGridWindow());
  dc.SetFont(log_grid->GetLabelFont());
  int single_label = -1;
  std::vector<int> labels(std::size_t(end - first), 0);
  for (int row = first; row < end; ++row) {
    const wxString label = log_grid->GetRowLabelValue(row);
    const bool single = !label.empty() && label.Find('\n') == wxNOT_FOUND;
    int& height = labels[std::size_t(row - first)];
    if (single && single_label >= 0) {
      height = single_label;
      continue;
    }
    int width = 0;
    dc.GetMultiLineTextExtent(label, &width, &height);
    if (single) single_label = height;
  }
  dc.SetFont(log_grid->GetDefaultCellFont());
  const int line_height = dc.GetCharHeight();
  for (int row = first; row < end; ++row) {
    if (log_grid->GetRowSize(row) == 0) continue;  // hidden rows are not fitted
    const wxString message = log_grid->GetCellValue(row, 0);
    log_text_width = std::max(log_text_width, LogTextRenderer::best_width(dc, message));
    int extent = std::max(LogTextRenderer::best_height(message, line_height), labels[std::size_t(row - first)]);
    extent = extent > 0 ? extent + 6 : log_grid->GetDefaultRowSize();
    log_grid->SetRowSize(row, extent);
    log_grid->SetRowMinimalHeight(row, extent);
  }
}

void MyFrame::add_log_row(const std::string& time, const wxString& message) {
  log_grid->AppendRows(1);
  const int row = log_grid->GetNumberRows() - 1;
  log_grid->SetRowLabelValue(row, Qel::Panels::to_wx(time));
  log_grid->SetCellValue(row, 0, message);
}

void MyFrame::clear_log() {
  wxCommandEvent command(wxEVT_BUTTON, id_clear_log);
  on_clear_log(command);
}

void MyFrame::on_clear_log(wxCommandEvent&) {
  if (log_grid->GetNumberRows() > 0) log_grid->DeleteRows(0, log_grid->GetNumberRows());
  pending_log.clear();
  longest_log_message = 0;
  log_text_width = 0;
  fit_log_column();
}

void MyFrame::on_pause_log(wxCommandEvent&) {
  if (pause_check->GetValue()) return;
  if (pending_log.empty()) return;
  log_grid->BeginBatch();
  while (!pending_log.empty()) {
    add_log_row(pending_log.front().first, pending_log.front().second);
    TrellanGraph::log_needs_refit(pending_log.front().second.utf8_string(), longest_log_message);
    pending_log.pop_front();
  }
  fit_log_grid();
  log_grid->EndBatch();
  log_grid->MakeCellVisible(log_grid->GetNumberRows() - 1, 0);
}

void MyFrame::on_save_log(wxCommandEvent&) {
  const wxString folder = Qel::Panels::to_wx(config->last_log_file_dir);
  wxString path;
  if (choose_log_file) {
    path = choose_log_file(folder);
  } else {
    wxFileDialog dialog(nullptr, frame_text(38), folder, "TrellanGraph.log", "*.log", wxFD_SAVE,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
  }
  if (path.empty()) return;
  if (wxFileName::Exists(path)) {
    const bool replace = confirm_overwrite
                             ? confirm_overwrite(path)
                             : wxMessageBox(wxString::Format("%s already exists.\nDo you want to replace it?", path),
                                            frame_text(38), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                                            this) == wxYES;
    if (!replace) return;
  }
  config->last_log_file_dir = wxFileName(path).GetPath().utf8_string();
  config->changed = true;
  std::string content;
  for (int row = 0; row < log_grid->GetNumberRows(); ++row)
    content += TrellanGraph::log_file_line(log_grid->GetRowLabelValue(row).utf8_string(),
                                           log_grid->GetCellValue(row, 0).utf8_string());
  std::string error;
  if (!qel::platform::write_file_atomically(path.utf8_string(), content, 0644, &error)) {
    const wxString text = wxString::Format("The log could not be written to %s: %s", path, Qel::Panels::to_wx(error));
    if (show_message)
      show_message(text);
    else
      wxMessageBox(text, frame_text(38), wxOK | wxICON_ERROR, this);
  }
}

// ---- routers and the network menu -------------------------------------------------

std::vector<std::string> MyFrame::router_names() const {
  std::vector<std::string> names;
  for (unsigned i = 0; i < router_choice->GetCount(); ++i) names.push_back(router_choice->GetString(i).utf8_string());
  return names;
}

wxString MyFrame::get_selected_router() {
  const int selection = router_choice->GetSelection();
  if (selection != wxNOT_FOUND) return router_choice->GetString(unsigned(selection));
  if (router_choice->GetCount() > 0) return router_choice->GetString(0);
  return wxString();
}

void MyFrame::add_router(const wxString& name) {
  router_choice->Append(name);
  if (routers_listed && router_choice->GetSelection() == wxNOT_FOUND) {
    // The remembered router once it arrives; until then the first one.
    if (!select_router(wanted_router) && router_choice->GetCount() == 1) canvas->start_tracking();
  }
  arm_menu_timer();
}

bool MyFrame::select_router(const wxString& name) {
  if (name.empty()) return false;
  for (unsigned i = 0; i < router_choice->GetCount(); ++i)
    if (Qel::same_ignoring_case(Qel::Panels::to_utf8(router_choice->GetString(i)), Qel::Panels::to_utf8(name))) {
      router_choice->SetSelection(int(i));
      wxCommandEvent choice(wxEVT_CHOICE, id_router_choice);
      on_router_choice(choice);
      return true;
    }
  return false;
}

void MyFrame::remove_router(const wxString& name) {
  for (unsigned i = 0; i < router_choice->GetCount(); ++i) {
    if (!Qel::same_ignoring_case(Qel::Panels::to_utf8(router_choice->GetString(i)), Qel::Panels::to_utf8(name)))
      continue;
    if (router_choice->GetSelection() == int(i)) router_choice->SetSelection(0);
    router_choice->Delete(i);
    if (router_choice->GetCount() == 1) router_choice->SetSelection(0);
    break;
  }
  arm_menu_timer();
}

void MyFrame::clear_routers() {
  routers_listed = false;
  router_choice->Clear();
  arm_menu_timer();
}

void MyFrame::arm_menu_timer() {
  if (menu_timer_id != 0) qel::platform::main_loop().cancel(menu_timer_id);
  menu_timer_id = qel::platform::main_loop().schedule(menu_delay_ms, [this] { on_menu_timer(); });
}

void MyFrame::on_menu_timer() {
  menu_timer_id = 0;
  rebuild_network_menu();
  if (router_choice->GetCount() == 1) router_choice->SetSelection(0);
}

void MyFrame::rebuild_network_menu() {
  ++menu_rebuilds;
  const int selection = router_choice->GetSelection();
  while (network_menu->GetMenuItemCount() > 0) network_menu->Destroy(network_menu->FindItemByPosition(0));
  const unsigned count = router_choice->GetCount();
  const unsigned most = unsigned(TrellanGraph::network_item_last_id - TrellanGraph::network_item_first_id + 1);
  for (unsigned n = 0; n < count && n < most; ++n) {
    wxMenuItem* item = network_menu->AppendCheckItem(
        TrellanGraph::network_item_first_id + int(n),
        Qel::Panels::to_wx(TrellanGraph::menu_label(router_choice->GetString(n).utf8_string())));
    item->Check(int(n) == selection);
  }
  GetMenuBar()->EnableTop(2, count > 0);
}

void MyFrame::on_router_choice(wxCommandEvent&) {
  config->router_selection = router_choice->GetStringSelection().utf8_string();
  config->changed = true;
  canvas->start_tracking();
  arm_menu_timer();
}

void MyFrame::on_network_item(wxCommandEvent& event) {
  wxMenuItem* item = network_menu->FindItem(event.GetId());
  if (item == nullptr) return;
  const auto index = TrellanGraph::network_item_index(
      event.GetId(), router_names(), wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string());
  if (!index) return;
  router_choice->SetSelection(*index);
  wxCommandEvent choice(wxEVT_CHOICE, id_router_choice);
  on_router_choice(choice);
  config->router_selection = router_choice->GetString(unsigned(*index)).utf8_string();
  config->changed = true;
}

void MyFrame::on_routers_listed() {
  routers_listed = true;
  wanted_router = Qel::Panels::to_wx(config->router_selection);
  select_router(wanted_router);
  try {
    network_mapper = Qel::SharedPtr<Mirex::Orvane::NetworkMapper>(new Mirex::Orvane::NetworkMapper);
    network_mapper->start(this, canvas->get_routers_enumerator().get_rep());
  } catch (const std::exception&) {
  }
}

void MyFrame::on_notify(Mirex::Orvane::NetworkMapper*, uint32, uint32, bool, uint32) { port_names.clear(); }

void MyFrame::on_device(Mirex::Orvane::NetworkMapper*, uint32 device_type, uint32, const StrUni& name, uint32, bool) {
  if (device_type == 36 || device_type == 49 || device_type == 50 || device_type == 59) port_names.push_back(name);
}

// ---- commands ----------------------------------------------------------------------

void MyFrame::on_select_server(wxCommandEvent&) {
  canvas->disarm_connect_timers();
  Qel::SharedPtr<Mirex::ClientBase> client;
  bool confirmed = false;
  if (run_login_dialog) {
    confirmed = run_login_dialog(client);
  } else {
    DlgLogin dialog(status_bar, login_manager, title_text, true);
    dialog.CentreOnParent();
    if (dialog.ShowModal() == wxID_OK) {
      confirmed = true;
      client = Qel::SharedPtr<Mirex::ClientBase>(dialog.estimator());
    }
  }
  if (!confirmed) return;
  apply_server_config();
  connect_to_server(client);
}

void MyFrame::connect_to_server(Qel::SharedPtr<Mirex::ClientBase> client) {
  if (server_mode == 1) {
    if (file_menu->FindItem(id_select_server) != nullptr) file_menu->Remove(select_server_item);
  } else if (file_menu->FindItem(id_select_server) == nullptr) {
    file_menu->Insert(0, select_server_item);
  }
  try {
    (new ConnectEvent(&canvas->get_session(), client))->post(true);
  } catch (const std::exception&) {
  }
}

void MyFrame::on_print(wxCommandEvent&) {
  if (canvas != nullptr) canvas->print();
}

void MyFrame::on_exit(wxCommandEvent&) { Close(true); }

void MyFrame::on_show_pane(wxCommandEvent& event) {
  const char* pane = nullptr;
  switch (event.GetId()) {
    case id_show_list_view: pane = pane_node_list; break;
    case id_show_log: pane = pane_log; break;
    case id_show_tool_bar: pane = pane_toolbar; break;
    case id_show_status_bar: pane = pane_status; break;
    default: return;
  }
  show_pane(pane, event.IsChecked());
}

void MyFrame::on_show_hop_metrics(wxCommandEvent& event) {
  config->show_metrics = event.IsChecked();
  config->changed = true;
  canvas->set_show_metrics(event.IsChecked());
  show_metrics_check->SetValue(event.IsChecked());
  canvas->Refresh(false);
}

void MyFrame::on_unlock_all_positions(wxCommandEvent&) {
  if (canvas != nullptr) canvas->unlock_all_nodes();
}

void MyFrame::on_restore_default_view(wxCommandEvent&) {
  config->show_metrics = true;
  config->set_show_pan_btns(true);
  config->set_show_nav_window(true);
  config->set_scale_factor(1.0, config->router_selection);
  config->set_origin(0.0, 0.0, config->router_selection);
  config->changed = true;
  canvas->set_show_metrics(true);
  canvas->show_pan_buttons(true);
  canvas->show_navigation(true);
  canvas->set_scale(1.0);
  canvas->set_origin(0.0, 0.0);
  aui_manager.LoadPerspective(default_perspective, true);
  canvas->request_layout();
}

void MyFrame::on_help(wxCommandEvent&) {
  wxString book = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
  if (!book.EndsWith("/")) book += "/";
  book += "help/trellangraph.hhp";
  if (help->AddBook(wxFileName(book))) help->DisplayContents();
}

void MyFrame::on_about(wxCommandEvent&) {
  wxString extra;
  if (auto enumerator = canvas->get_routers_enumerator())
    extra = Qel::Panels::to_wx(StrUni(enumerator->get_server_name()).to_utf8());
  AboutBox box(title_text, Qel::VersionNumber("2.16.02"), "Copyright (c) Tarvell Inc. All rights reserved.",
               wxArtProvider::GetBitmap(art_id_connect, wxART_OTHER, wxSize(32, 32)), extra);
  box.ShowModal();
}

void MyFrame::on_zoom_step(wxCommandEvent& event) {
  const double scale = canvas->get_scale();
  const double next = event.GetId() == id_zoom_in ? TrellanGraph::zoom_in(scale) : TrellanGraph::zoom_out(scale);
  if (next != scale) canvas->set_scale(next);
}

void MyFrame::on_zoom_text(wxCommandEvent&) {
  if (const auto scale = TrellanGraph::parse_zoom_text(zoom_box->GetValue().utf8_string())) canvas->set_scale(*scale);
}

void MyFrame::show_zoom(double scale) {
  if (zoom_box != nullptr) zoom_box->SetValue(Qel::Panels::to_wx(TrellanGraph::zoom_text(scale)));
}

void MyFrame::on_sort_by_name(wxCommandEvent& event) {
  node_list->set_sort_by_name(event.IsChecked());
  node_list->refresh(canvas);
}

// ---- toolbar link ----------------------------------------------------------------

void MyFrame::start_toolbar_link() {
  const char* variable = std::getenv("ToolbarPort");
  // A longer value is no port at all.
  if (variable == nullptr || std::strlen(variable) > 9) return;
  try {
    const uint16 port = uint16(std::strtoul(variable, nullptr, 10) & 0xffff);
    Qel::trace("TrellanGraph:  Toolbar Port = %i", int(port));
    toolbar_link = Qel::SharedPtr<Qel::ToolbarCommunicator>(new Qel::ToolbarCommunicator);
    Qel::SharedPtr<Qel::Messaging::Router> router(
        new Qel::Messaging::Router(new Qel::Win32::SocketConnection("127.0.0.1", port)));
    toolbar_link->set_application_name("TrellanGraph");
    toolbar_link->start(this, router);
  } catch (const std::exception& e) {
    Qel::trace("Toolbar Comm Exception %s", e.what());
  }
}

void MyFrame::on_started(Qel::ToolbarCommunicator* link) {
  if (link->get_first_mode_flag()) {
    server_mode = 2;
  } else {
    server_mode = 1;
    login_manager->set_login(StrAsc(("localhost:" + std::to_string(link->get_server_port())).c_str()), StrUni(),
                             StrUni(), false, true);
  }
  connect_to_server(Qel::SharedPtr<Mirex::ClientBase>());
}

bool MyFrame::on_hide(Qel::ToolbarCommunicator*) {
  Qel::trace("TrellanGraph::on_hide");
  return Show(false);
}

bool MyFrame::on_show(Qel::ToolbarCommunicator*) {
  Qel::trace("TrellanGraph::on_show");
  return Show(true);
}

bool MyFrame::on_restore(Qel::ToolbarCommunicator*) {
  Qel::trace("TrellanGraph::on_restore");
  Show(true);
  if (IsIconized()) Iconize(false);
  Raise();
  return IsShown();
}

bool MyFrame::on_close(Qel::ToolbarCommunicator*) {
  Qel::trace("TrellanGraph::on_close");
  Close(false);
  return true;
}

void MyFrame::on_failure(Qel::ToolbarCommunicator*, uint32) { Qel::trace("TrellanGraph::on_failure"); }
