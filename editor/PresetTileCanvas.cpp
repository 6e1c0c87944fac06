/*
 * Draws the presets as a vertical list of tiles on a scrolled canvas and reports a chosen tile as
 * a list-box event carrying its index. PresetTileGrid maps indexes to rectangles in unscrolled
 * coordinates and back, and the canvas converts them with the scroll position. setTiles replaces
 * the PresetPictureLoader, whose wake call is moved to the main thread with CallAfter; painting
 * tells the loader which tiles are on screen, and takePictures turns the returned bytes into
 * bitmaps. The mouse and the keys move a current tile and choose it.
 */
#include "editor/PresetTileCanvas.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>

#include "engine/PictureFile.h"
#include "widgets/dialogs/HandlerGuard.h"

namespace inkwave {

namespace {

// Rows scrolled by one step; a tile is 100 rows.
constexpr int kScrollStep = 5;
// Rows shown at most when the dialog fits itself, and at least.
constexpr int kMostRowsFitted = 4;
constexpr int kLeastHeight = 300;
// Room for a name beside the picture when the dialog fits itself.
constexpr int kNameWidth = 160;

wxBitmap bitmapOf(const PresetPictureLoader::Picture& picture)
{
    // A picture whose byte count does not match its size becomes an invalid bitmap, which
    // takePictures marks as refused.
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    if (!picture.ok || picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != pixels * 3)
        return wxBitmap();
    wxImage image(picture.width, picture.height, false);
    std::copy(picture.rgb.begin(), picture.rgb.end(), image.GetData());
    // Alpha is copied only when there is one byte per pixel; otherwise the bitmap has none.
    if (picture.alpha.size() == pixels) {
        image.InitAlpha();
        std::copy(picture.alpha.begin(), picture.alpha.end(), image.GetAlpha());
    }
    return wxBitmap(image);
}

}  // namespace

wxRect PresetTileGrid::tile(size_t index) const
{
    // Tiles are one pitch apart after a 1-pixel margin, each as wide as the canvas less 2 pixels.
    return wxRect(1, 1 + static_cast<int>(index) * kPitch, std::max(0, width - 2), kTileHeight);
}

wxRect PresetTileGrid::pictureSlot(const wxRect& tile)
{
    return wxRect(tile.x + 1, tile.y + 1, kPictureWidth, kPictureHeight);
}

wxRect PresetTileGrid::nameRoom(const wxRect& tile)
{
    const int left = tile.x + 1 + kPictureWidth + 1;
    // The name gets the width from one pixel past the picture to the tile's right edge, never a
    // negative width.
    return wxRect(left, tile.y, std::max(0, tile.GetRight() + 1 - left), tile.height);
}

int PresetTileGrid::hit(const wxPoint& point) const
{
    if (point.y < 0 || point.x < 0 || point.x >= width) return -1;
    const size_t index = static_cast<size_t>(point.y / kPitch);
    // A point in the gap between tiles, or below the last one, hits nothing.
    if (index >= count || !tile(index).Contains(point)) return -1;
    return static_cast<int>(index);
}

std::pair<size_t, size_t> PresetTileGrid::shown(int top, int height) const
{
    if (height <= 0) return {0, 0};
    const size_t first = std::min(count, static_cast<size_t>(std::max(0, top) / kPitch));
    // Example with pitch P: top P and height 2P give first 1 and last (3P - 1) / P + 1 = 3, so
    // tiles 1 and 2; past the end of the list both are clamped to count.
    const size_t last = std::min(count, static_cast<size_t>(std::max(0, top + height - 1) / kPitch + 1));
    return {first, std::max(first, last)};
}

PresetTileCanvas::PresetTileCanvas(wxWindow* parent, wxWindowID id, PresetPictureLoader::Source source)
    : wxScrolledCanvas(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE),
      m_source(std::move(source))
{
    // The paint-only background style is what the buffered paint context in OnPaint needs.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(0, kScrollStep);
    Bind(wxEVT_PAINT, &PresetTileCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &PresetTileCanvas::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &PresetTileCanvas::OnLeftDown, this);
    Bind(wxEVT_MOTION, &PresetTileCanvas::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &PresetTileCanvas::OnLeave, this);
    Bind(wxEVT_KEY_DOWN, &PresetTileCanvas::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &PresetTileCanvas::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &PresetTileCanvas::OnFocus, this);
}

// The workers go before the window: none may queue a call to it after.
PresetTileCanvas::~PresetTileCanvas() { m_loader.reset(); }

void PresetTileCanvas::setTiles(std::vector<std::pair<wxString, std::string>> tiles)
{
    // Resetting stops and joins the old workers before the tiles they index are replaced.
    m_loader.reset();  // its pictures are of the tiles before
    m_tiles.clear();
    m_tiles.reserve(tiles.size());
    std::vector<std::string> files;
    files.reserve(tiles.size());
    for (auto& t : tiles) {
        files.push_back(t.second);
        m_tiles.push_back(Tile{std::move(t.first), std::move(t.second), wxBitmap(), PictureState::Waiting});
    }
    m_waiting = m_tiles.size();
    m_hovered = m_current = -1;
    PresetPictureLoader::Source source = m_source;
    if (!source) source = [](const std::string& file, int w, int h, wxImage& picture) {
        return pictureThumbnail(file, w, h, picture);
    };
    // wake is called on a worker thread, so it only queues takePictures onto the main thread.
    m_loader = std::make_unique<PresetPictureLoader>(std::move(files), PresetTileGrid::kPictureWidth,
                                                     PresetTileGrid::kPictureHeight, std::move(source),
                                                     [this] { CallAfter(&PresetTileCanvas::takePictures); });
    // The virtual height covers every tile; the width follows the client, so nothing scrolls
    // sideways.
    SetVirtualSize(GetClientSize().x, grid().height());
    Scroll(0, 0);
    InvalidateBestSize();
    Refresh();
}

wxRect PresetTileCanvas::tileRect(size_t index) const
{
    const wxRect r = grid().tile(index);
    // Turns the tile's unscrolled rectangle into window coordinates, as RefreshRect and the client
    // rectangle use.
    return wxRect(CalcScrolledPosition(r.GetTopLeft()), r.GetSize());
}

wxSize PresetTileCanvas::DoGetBestClientSize() const
{
    const int rows = static_cast<int>(std::min<size_t>(m_tiles.size(), kMostRowsFitted));
    // The width fits a picture, its margins and room for a name; the height shows up to
    // kMostRowsFitted tiles but never less than kLeastHeight.
    return wxSize(2 + PresetTileGrid::kPictureWidth + 2 + kNameWidth,
                  std::max(kLeastHeight, rows * PresetTileGrid::kPitch + 1));
}

PresetTileGrid PresetTileCanvas::grid() const
{
    PresetTileGrid g;
    g.width = GetClientSize().x;
    g.count = m_tiles.size();
    return g;
}

void PresetTileCanvas::takePictures()
{
    guarded("PresetTileCanvas pictures", [&] {
        if (!m_loader) return;
        for (const PresetPictureLoader::Picture& p : m_loader->take()) {
            // Indexes beyond the list and tiles already settled are skipped, so each tile leaves
            // Waiting once and m_waiting counts down exactly.
            if (p.index >= m_tiles.size()) continue;
            Tile& tile = m_tiles[p.index];
            if (tile.state != PictureState::Waiting) continue;
            tile.picture = bitmapOf(p);
            tile.state = tile.picture.IsOk() ? PictureState::Shown : PictureState::Refused;
            --m_waiting;
            refreshTile(static_cast<int>(p.index));
        }
    });
}

void PresetTileCanvas::refreshTile(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_tiles.size()) return;
    const wxRect r = tileRect(static_cast<size_t>(index));
    // Tiles scrolled out of view are not redrawn.
    if (r.Intersects(wxRect(GetClientSize()))) RefreshRect(r, false);
}

void PresetTileCanvas::drawTile(wxDC& dc, size_t index)
{
    const Tile& tile = m_tiles[index];
    const wxRect r = grid().tile(index);
    // The current tile is lit only while the canvas has focus, which is why OnFocus redraws it.
    const bool lit = static_cast<int>(index) == m_hovered || (static_cast<int>(index) == m_current && HasFocus());
    const wxColour colour = GetBackgroundColour().ChangeLightness(lit ? 180 : 140);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(r);

    const wxRect slot = PresetTileGrid::pictureSlot(r);
    if (tile.state == PictureState::Shown) {
        // A smaller picture sits in the middle of the slot, not enlarged.
        const wxSize size = tile.picture.GetSize();
        dc.DrawBitmap(tile.picture, slot.x + (slot.width - size.x) / 2, slot.y + (slot.height - size.y) / 2, true);
    } else {
        // An empty frame while the picture is made, and for one refused.
        const wxColour base = GetBackgroundColour().ChangeLightness(140);
        dc.SetPen(wxPen(base.ChangeLightness(160)));
        dc.SetBrush(wxBrush(base.ChangeLightness(80)));
        dc.DrawRectangle(slot);
    }

    const wxRect room = PresetTileGrid::nameRoom(r).Deflate(4, 0);
    if (room.width <= 0) return;
    // A name too long for its room is cut with an ellipsis at its end.
    const wxString name = wxControl::Ellipsize(tile.name, dc, wxELLIPSIZE_END, room.width);
    dc.DrawLabel(name, room, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
}

void PresetTileCanvas::OnPaint(wxPaintEvent& event)
{
    (void)event;
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so the tiles are drawn in unscrolled coordinates.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const PresetTileGrid g = grid();
    const int top = CalcUnscrolledPosition(wxPoint(0, 0)).y;
    // The tiles at least partly on screen; the first paint while pictures still wait starts the
    // loader's workers through prefer.
    const auto shown = g.shown(top, GetClientSize().y);
    // What is on screen is made first.
    if (m_loader && m_waiting > 0) m_loader->prefer(shown.first, shown.second);
    for (size_t i = shown.first; i < shown.second; ++i) drawTile(dc, i);
}

void PresetTileCanvas::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The virtual width follows the new client width, so the tiles stretch with the window.
    SetVirtualSize(GetClientSize().x, grid().height());
    Refresh(false);
}

void PresetTileCanvas::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    guarded("PresetTileCanvas click", [&] {
        const int index = grid().hit(CalcUnscrolledPosition(event.GetPosition()));
        if (index < 0) return;
        setCurrent(index);
        // choose() sends the list-box event that the dialog's OnTileChosen handles.
        choose(index);
    });
}

void PresetTileCanvas::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const int index = grid().hit(CalcUnscrolledPosition(event.GetPosition()));
    if (index == m_hovered) return;
    const int before = m_hovered;
    m_hovered = index;
    // refreshTile ignores -1, so moving from or into empty space redraws just one tile.
    refreshTile(before);
    refreshTile(index);
}

void PresetTileCanvas::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    const int before = m_hovered;
    m_hovered = -1;
    refreshTile(before);
}

void PresetTileCanvas::OnFocus(wxFocusEvent& event)
{
    event.Skip();
    refreshTile(m_current);
}

void PresetTileCanvas::setCurrent(int index)
{
    if (m_tiles.empty()) return;
    // Example with 5 tiles: 7 becomes 4 and -3 becomes 0.
    index = std::max(0, std::min(index, static_cast<int>(m_tiles.size()) - 1));
    const int before = m_current;
    m_current = index;
    // Scrolled so that the whole tile shows.
    const wxRect r = grid().tile(static_cast<size_t>(index));
    const int top = CalcUnscrolledPosition(wxPoint(0, 0)).y, height = GetClientSize().y;
    int y = top;
    // The tile must show with one row above it and two below it.
    if (r.y - 1 < top) y = r.y - 1;
    else if (r.GetBottom() + 2 > top + height) y = r.GetBottom() + 2 - height;
    // Scroll takes units of kScrollStep rows, rounded up: a wanted top of 203 gives unit 41, that
    // is row 205.
    if (y != top) Scroll(-1, (y + kScrollStep - 1) / kScrollStep);
    refreshTile(before);
    refreshTile(index);
}

void PresetTileCanvas::choose(int index)
{
    // Processed on the canvas itself, so the handler the dialog bound to the canvas receives it.
    wxCommandEvent chosen(wxEVT_LISTBOX, GetId());
    chosen.SetEventObject(this);
    chosen.SetInt(index);
    ProcessWindowEvent(chosen);
}

void PresetTileCanvas::OnKeyDown(wxKeyEvent& event)
{
    guarded("PresetTileCanvas key", [&] {
        // A page is the number of whole tiles that fit, at least one.
        const int page = std::max(1, GetClientSize().y / PresetTileGrid::kPitch);
        const int last = static_cast<int>(m_tiles.size()) - 1;
        switch (event.GetKeyCode()) {
        case WXK_DOWN: case WXK_NUMPAD_DOWN: setCurrent(m_current + 1); return;
        // With no current tile, both Down (-1 + 1) and Up go to the first one.
        case WXK_UP: case WXK_NUMPAD_UP: setCurrent(m_current < 0 ? 0 : m_current - 1); return;
        case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: setCurrent(m_current + page); return;
        case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: setCurrent(m_current - page); return;
        case WXK_HOME: case WXK_NUMPAD_HOME: setCurrent(0); return;
        case WXK_END: case WXK_NUMPAD_END: setCurrent(last); return;
        case WXK_RETURN: case WXK_NUMPAD_ENTER: case WXK_SPACE:
            // Enter or Space with no current tile, or with no tiles at all, is passed on like
            // other keys.
            if (m_current >= 0 && m_current <= last) {
                choose(m_current);
                return;
            }
            break;
        case WXK_TAB:
            // The canvas takes every key; Tab still moves on.
            Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
            return;
        default:
            break;
        }
        // Keys not handled here are skipped, so the toolkit can still process them.
        event.Skip();
    });
}

}  // namespace inkwave
