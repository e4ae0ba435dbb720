// The library's pictures: the 30 toolbar and button pictures that the art
// provider hands out, the search field's glass and the about box's banner.
// All are drawn by our own code.
#pragma once

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <vector>

extern const wxArtID art_id_reset, art_id_logger_add, art_id_logger_del, art_id_logger_rename, art_id_check,
    art_id_x, art_id_config, art_id_config_disabled, art_id_logger_retrieve, art_id_logger_send, art_id_zoom_in,
    art_id_zoom_out, art_id_connect, art_id_dumbell, art_id_arrowleft_green, art_id_arrowright_green,
    art_id_home_green, art_id_refresh, art_id_add, art_id_add_disabled, art_id_remove, art_id_remove_disabled,
    art_id_logger_edit;

class QelArtProvider : public wxArtProvider {
public:
  // The identifiers it answers, in the order it tests them.
  static const std::vector<wxArtID>& identifiers();

protected:
  wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize& size) override;
};

namespace Qel::Panels {
// The 32 x 32 picture for an identifier of QelArtProvider; an invalid image
// for any other.
wxImage draw_art(const wxArtID& id);
// 16 x 16 magnifying glass of the search field.
wxBitmap search_glass_bitmap();
// The about box's 525 x 360 banner.
wxImage about_banner_image();
}  // namespace Qel::Panels
