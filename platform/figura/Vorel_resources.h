// The planning library's resources: the pictures that descriptions of Gantt bars show, by number. A
// picture is an item of the repository's type "VorelImage": its item number is the picture's id and its
// "File" the PNG file (a name without a folder is looked up in the program's folder). The library reads
// the kernel's items on each request, so pictures loaded with a repository are seen at once; a picture
// read once is kept until its file name changes.
#pragma once

#include "figura/CPictureComponent.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDrawArea;

// One picture: its size in pixels and its drawing into a box, upright or turned by a quarter turn.
class CVQImageBase {
public:
    explicit CVQImageBase(const std::string& path);
    ~CVQImageBase();
    CVQImageBase(const CVQImageBase&) = delete;
    CVQImageBase& operator=(const CVQImageBase&) = delete;

    const std::string& GetPath() const noexcept { return m_picture.GetSource(); }
    bool IsValid() { return m_picture.HasPicture(); }
    // Whether the picture may let what lies under it show through: a PNG may carry transparency.
    bool CanBeTransparent() const noexcept { return true; }
    long GetWidth() { return m_picture.GetPictureSize().cx; }
    long GetHeight() { return m_picture.GetPictureSize().cy; }
    // The picture's width per unit of height (GetScaleFactor) and its height per unit of width
    // (GetScaleFactorRev), to size a box that shows it unstretched; 1 for a picture without size.
    double GetScaleFactor();
    double GetScaleFactorRev();
    // How many scaled copies of the picture are kept for drawing (the last sizes drawn); at least 1.
    void set_max_thumbnails_no(int n);
    int get_max_thumbnails_no() const noexcept { return m_max_thumbnails; }
    // Draws the picture stretched over the box.
    void Draw(HDC dc, long flags, CDrawArea* area, const RECT& box);
    // Draws it turned by `angle` degrees (-90: a quarter turn clockwise, 90 the other way) over the box,
    // which holds the turned picture.
    void DrawRotated(HDC dc, long flags, CDrawArea* area, const RECT& box, int angle);

private:
    // The picture scaled to w by h (turned when `angle` is ±90), from the kept copies or made anew.
    HBITMAP thumbnail(HDC dc, long w, long h, int angle);

    CPictureComponent m_picture;
    int m_max_thumbnails = 1;
    struct Thumb {
        long w = 0, h = 0;
        int angle = 0;
        win32::Bitmap bitmap;
    };
    std::vector<Thumb> m_thumbs; // the most recent last
};

// A fill pattern of the library: eight rows of eight pixels, repeated over what it fills from the
// device's origin, each set pixel painted in the colour it is drawn with.
class Shape_fill_pattern {
public:
    explicit Shape_fill_pattern(const unsigned char (&rows)[8]) noexcept;
    bool IsSet(long x, long y) const noexcept;
    // The pattern's set pixels within the rectangle, in the colour.
    void draw(HDC dc, const RECT& rect, COLORREF colour) const;
    // The pattern over an outline's bounding box (the caller clips to the outline), its rows laid
    // from the box's top (height fitting) or its columns from the box's left (width fitting), so that
    // the pattern stands still on the shape whatever the shape's place on the device.
    void draw_with_height_fitting(HDC dc, CDrawArea* area, const POINT* points, int n, const RECT& box,
                                  COLORREF colour) const;
    void draw_with_width_fitting(HDC dc, CDrawArea* area, const POINT* points, int n, const RECT& box,
                                 COLORREF colour) const;

private:
    unsigned char m_rows[8];
};

class Vorel_resources_library {
public:
    // The library's fill patterns by id: 1 a fine grey (every other pixel), 2 a sparse grey, 3 lines
    // falling to the right, 4 lines rising to the right, 5 a cross-hatch, 6 horizontal lines, 7
    // vertical lines, 8 a diagonal cross. Null for any other id.
    const Shape_fill_pattern* get_shape_fill_pattern(long id) const noexcept;

    // The tip an activity's shapes show: the "Tip" field of the activities' template, as the
    // repository says now; empty when it gives none.
    static constexpr const char* activity_template = "GanttTask";
    static constexpr const char* activity_tip_field = "Tip";
    std::string GetActivityTipExpr() const;
    // The tip of a link between activities: the "Tip" field of the links' template.
    static constexpr const char* link_template = "GanttLink";
    std::string GetLinkTipExpr() const;

    static constexpr const char* image_type = "VorelImage";
    // The picture with that id; null when the repository has none or its file cannot be read.
    CVQImageBase* GetImage(long id);
    void Clear() { m_images.clear(); }

private:
    std::map<long, std::unique_ptr<CVQImageBase>> m_images;
};

class Vorel_resources {
public:
    static Vorel_resources_library& instance();
};
