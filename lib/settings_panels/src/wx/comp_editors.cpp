#include "qel/settings_panels/wx/comp_editors.h"

#include "qel/device_config/components/address.h"
#include "qel/device_config/components/enums.h"
#include "qel/device_config/components/text.h"
#include "qel/settings_panels/editor_values.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "qel/settings_panels/wx/common_text.h"

#include <sstream>

#include <wx/settings.h>

namespace PanelSettingsEditor2 {

namespace SC = Qel::Devorra::SettingComp;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

// ---- base

CompEditorBase::CompEditorBase(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : CompEditorCore(host, std::move(setting), std::move(component), position) {}

CompEditorBase::~CompEditorBase() {
  label = nullptr;
  status = nullptr;
}

void CompEditorBase::create_label(wxWindow* parent, wxSizer* sizer) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  label = new wxStaticText(parent, wxID_ANY, to_wx(label_text()), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  row->Add(label, 0, 0, 0);
  row->Add(10, 10);
  status = new wxStaticText(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  row->Add(status, 1, 0, 0);
  // A 10-pixel gap, then the row with 10 pixels above and below it.
  sizer->Add(10, 10);
  sizer->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
}

void CompEditorBase::show_status(const std::string& text, bool is_error) {
  if (!status) return;
  status->SetForegroundColour(is_error ? *wxRED : wxNullColour);
  status->SetLabel(to_wx(text));
}

void CompEditorBase::on_set_focus(wxCommandEvent& event) {
  if (!owns(event.GetId())) {
    event.Skip();
    return;
  }
  report_focus();
}

// ---- bool, enumeration, choice

BoolEditor::BoolEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : SingleControlEditor(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { on_choice_selected(e); });
}

void BoolEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (control) return;
  create_label(parent, sizer);
  control = new MyChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, "choice");
  fill();
  sizer->Add(control, 0, wxTOP | wxBOTTOM, 10);
}

void BoolEditor::fill() {
  control->append_value(Qel::Panels::common_text(33), 0);
  control->append_value(Qel::Panels::common_text(32), 1);
}

void BoolEditor::show_value() {
  if (control) control->select_value(component->get_int4());
}

void BoolEditor::on_choice_selected(wxCommandEvent& event) {
  if (!owns(event.GetId())) {
    event.Skip();
    return;
  }
  component->set_int4(control->get_selected_value());
  set_status("", false, true);
}

void EnumEditor::fill() {
  const uint8_t minor = component->minor_version;
  auto desc = component->get_desc();
  auto add = [&](const auto* d) {
    if (!d) throw Qel::SharedPtrException<SC::DescBase>();
    for (const auto& item : d->items)
      if (item.min_minor <= minor) control->append_value(to_wx(item.name), int32_t(item.value));
  };
  switch (component->get_comp_type()) {
    case SC::type_enum: add(dynamic_cast<SC::CompEnumDesc*>(desc.get())); break;
    case SC::type_enumi4: add(dynamic_cast<SC::CompEnumI4Desc*>(desc.get())); break;
    default: add(dynamic_cast<SC::CompEnumI2Desc*>(desc.get())); break;
  }
}

void EnumEditor::show_value() {
  if (!control) return;
  switch (component->get_comp_type()) {
    case SC::type_enum: control->select_value(component->get_uint1()); break;
    case SC::type_enumi4: control->select_value(component->get_int4()); break;
    default: control->select_value(component->get_int2()); break;
  }
  if (is_read_only()) control->Disable();
}

void EnumEditor::on_choice_selected(wxCommandEvent& event) {
  if (!owns(event.GetId())) {
    event.Skip();
    return;
  }
  const int32_t value = control->get_selected_value();
  switch (component->get_comp_type()) {
    case SC::type_enum: component->set_uint1(uint8_t(value)); break;
    case SC::type_enumi4: component->set_int4(value); break;
    default: component->set_int2(int16_t(value)); break;
  }
  set_status("", false, true);
}

void ChoiceEditor::fill() {
  auto* desc = dynamic_cast<SC::ChoiceCompDesc*>(component->get_desc().get());
  if (!desc) throw Qel::SharedPtrException<SC::ChoiceCompDesc>();
  for (const auto& item : desc->items)
    if (item.min_minor <= component->minor_version) control->Append(to_wx(item.name));
}

void ChoiceEditor::show_value() {
  if (!control) return;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  component->format(out, true);
  const wxString text = to_wx(out.str());
  // The item must hold exactly the text: the toolkit's own look-up by text
  // ignores letter case.
  const int found = control->FindString(text, true);
  if (found != wxNOT_FOUND) {
    control->SetSelection(found);
  } else {
    auto* desc = dynamic_cast<SC::ChoiceCompDesc*>(component->get_desc().get());
    if (desc && desc->accept_current_value) control->SetSelection(int(control->Append(text)));
  }
  if (is_read_only()) control->Disable();
}

void ChoiceEditor::on_choice_selected(wxCommandEvent& event) {
  if (!owns(event.GetId())) {
    event.Skip();
    return;
  }
  const std::string text = to_utf8(control->GetStringSelection());
  store([&] {
    std::istringstream in(text);
    component->input(in, true);
  });
}

// ---- integer and floating point

IntegerEditor::IntegerEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : SingleControlEditor(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &IntegerEditor::on_text_changed, this);
}

void IntegerEditor::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (control) return;
  // The limits as 64-bit numbers, so that a uint4 keeps its whole range.
  const IntegerRange range = integer_range(*component.operator->());
  create_label(parent, sizer);
  control = new MySpinCtrl(parent, wxID_ANY, range.minimum, range.maximum, range.minimum, wxDefaultPosition,
                           wxDefaultSize, wxSP_ARROW_KEYS);
  sizer->Add(control, 0, wxTOP | wxBOTTOM, 10);
}

void IntegerEditor::show_value() {
  if (control) control->set_value(integer_value(*component.operator->()));
}

void IntegerEditor::set_focus() {
  if (control) control->get_text()->SetFocus();
}
bool IntegerEditor::has_focus() {
  wxWindow* focus = wxWindow::FindFocus();
  return control && focus && (focus == control || focus->GetParent() == control);
}

void IntegerEditor::on_text_changed(wxCommandEvent& event) {
  if (!owns(event.GetId())) {
    event.Skip();
    return;
  }
  const int64_t value = control->get_value();
  store([&] { store_integer(*component.operator->(), value); });
}

template <class Control>
void TextFieldEditor<Control>::create_controls(wxWindow* parent, wxSizer* sizer) {
  if (this->control) return;
  this->create_label(parent, sizer);
  // A read-only address gets the string editor instead; a float shows read-only.
  const long style = this->is_read_only() ? wxTE_READONLY : 0;
  this->control = new Control(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style,
                              wxDefaultValidator, "text");
  sizer->Add(this->control, 0, wxTOP | wxBOTTOM, 10);
}

template <class Control>
wxString TextFieldEditor<Control>::value_text() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  this->component->format(out, true);
  return to_wx(out.str());
}

template <class Control>
void TextFieldEditor<Control>::show_value() {
  if (!this->control) return;
  loading = true;
  this->control->SetValue(value_text());
  loading = false;
}

template <class Control>
void TextFieldEditor<Control>::on_text_changed(wxCommandEvent& event) {
  if (loading || !this->owns(event.GetId())) {
    event.Skip();
    return;
  }
  this->store([&] { store_text(); });
}

FloatEditor::FloatEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : TextFieldEditor(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &FloatEditor::on_text_changed, this);
}

wxString FloatEditor::value_text() { return to_wx(float_text(*component.operator->(), user_number_locale())); }

void FloatEditor::store_text() {
  component->set_double(float_from_text(to_utf8(control->GetValue()), user_number_locale()));
}

// ---- IP addresses

IpAddrEditor::IpAddrEditor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : TextFieldEditor(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &IpAddrEditor::on_text_changed, this);
}

void IpAddrEditor::store_text() {
  if (!control->is_valid()) throw std::invalid_argument(component->get_name());
  component->set_uint4(control->get_address());
}

IpAddr6Editor::IpAddr6Editor(SettingsEditorBase* host, SettingHandle setting, CompHandle component, int position)
    : TextFieldEditor(host, std::move(setting), std::move(component), position) {
  Bind(wxEVT_TEXT, &IpAddr6Editor::on_text_changed, this);
}

void IpAddr6Editor::store_text() {
  if (!control->is_valid()) throw std::invalid_argument(component->get_name());
  auto* address = dynamic_cast<SC::CompIpAddr6*>(component.get());
  if (!address) throw Qel::SharedPtrException<SC::CompIpAddr6>();
  address->set_address(control->get_address());
}

template class TextFieldEditor<MyTextCtrl>;
template class TextFieldEditor<MyIpAddressCtrl>;
template class TextFieldEditor<MyIp6AddressCtrl>;

}  // namespace PanelSettingsEditor2
