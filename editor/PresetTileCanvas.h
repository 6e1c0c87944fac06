// The preset browser's tiles, drawn by one scrolled window (no window per
// tile, so a folder of thousands opens as fast as one of a few): a column of
// tiles, a picture and a name each. Pictures come from worker threads, those
// on screen first; a tile shows an empty frame until its picture is there.
// A click on a tile, or Enter on the tile chosen with the arrow keys, sends
// wxEVT_LISTBOX with the tile's index.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include "editor/PresetPictureLoader.h"

namespace inkwave {

// Where the tiles lie in the canvas (plain numbers, no window needed):
// one column, a 1-pixel margin around every tile.
struct PresetTileGrid {
    static constexpr int kPictureWidth = 128, kPictureHeight = 96;
    static constexpr int kTileHeight = kPictureHeight + 2;  // the picture and its margin
    static constexpr int kPitch = kTileHeight + 2;          // a tile and the gap to the next

    int width = 0;      // of the canvas
    size_t count = 0;

    // The tile's rectangle in unscrolled canvas coordinates.
    wxRect tile(size_t index) const;
    // The picture's slot and the name's room inside a tile.
    static wxRect pictureSlot(const wxRect& tile);
    static wxRect nameRoom(const wxRect& tile);
    // The tile under an unscrolled point; -1 for a gap or past the end.
    int hit(const wxPoint& point) const;
    // The tiles [first, last) that a band of rows [top, top + height) shows.
    std::pair<size_t, size_t> shown(int top, int height) const;
    int height() const { return static_cast<int>(count) * kPitch; }
};

class PresetTileCanvas : public wxScrolledCanvas
{
public:
    PresetTileCanvas(wxWindow* parent, wxWindowID id = wxID_ANY, PresetPictureLoader::Source source = {});
    ~PresetTileCanvas() override;

    // Where pictures come from (pictureThumbnail unless set); for tiles set after.
    void setPictureSource(PresetPictureLoader::Source source) { m_source = std::move(source); }
    // The tiles: a name and a picture file each. Pictures are asked for once
    // the canvas is painted.
    void setTiles(std::vector<std::pair<wxString, std::string>> tiles);

    enum class PictureState { Waiting, Shown, Refused };
    size_t tileCount() const { return m_tiles.size(); }
    const wxString& tileLabel(size_t index) const { return m_tiles.at(index).name; }
    PictureState pictureState(size_t index) const { return m_tiles.at(index).state; }
    const wxBitmap& tilePicture(size_t index) const { return m_tiles.at(index).picture; }
    // Tiles still waiting for their picture.
    size_t picturesWaiting() const { return m_waiting; }
    // The tile's rectangle in client coordinates (as scrolled now).
    wxRect tileRect(size_t index) const;
    // The loader of the tiles' pictures (null before setTiles).
    const PresetPictureLoader* loader() const { return m_loader.get(); }
    // The tile chosen with the keyboard (-1 for none).
    int currentTile() const { return m_current; }
    // Makes the tile (clamped to the tiles) the one chosen with the keyboard,
    // scrolled into view; nothing without tiles.
    void setCurrent(int index);

private:
    struct Tile {
        wxString name;
        std::string pictureFile;
        wxBitmap picture;
        PictureState state = PictureState::Waiting;
    };

    wxSize DoGetBestClientSize() const override;
    PresetTileGrid grid() const;
    void takePictures();
    void refreshTile(int index);
    void choose(int index);
    void drawTile(wxDC& dc, size_t index);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);

    PresetPictureLoader::Source m_source;
    std::vector<Tile> m_tiles;
    std::unique_ptr<PresetPictureLoader> m_loader;
    size_t m_waiting = 0;
    int m_hovered = -1;
    int m_current = -1;
};

}  // namespace inkwave
