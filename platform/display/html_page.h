// A page of HTML (or plain text) laid out as a browser lays it out, without running anything a page
// carries: no scripts, no plug-ins, no forms sent. Pictures and style sheets come only from local files
// and only for a page that is itself a local file; a page from the network shows its text alone.
#pragma once

#include "display/paint.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace display {

class Surface;

namespace detail {
struct HtmlPageImpl;
}

class Html_page {
public:
    Html_page();
    ~Html_page();
    Html_page(const Html_page&) = delete;
    Html_page& operator=(const Html_page&) = delete;

    // The page's own address (file:///..., http://...) resolves its relative links and pictures.
    void set_html(std::string_view utf8, const std::string& address);
    void set_plain_text(std::string_view utf8, const std::string& address);
    // Lays the page out for this width in pixels (at least 50).
    void set_width(int width);
    int height() const;
    // The page's <title>, empty when it has none.
    std::string title() const;
    // What the page reads, as plain text.
    std::string text() const;
    // Draws the part of the page that starts `scroll_y` pixels down onto the whole surface.
    void draw(Surface& target, int scroll_y) const;
    // The link under the point (page coordinates) as the page wrote it; empty when none.
    std::string link_at(int x, int y) const;
    // Where the page's links lie (page coordinates), in the page's order, each with its target as written.
    struct Link {
        std::string href;
        Rect box;
    };
    std::vector<Link> links() const;
    // The top of the named anchor (<a name>, id) in page coordinates; -1 when the page has none.
    int anchor_top(const std::string& name) const;

private:
    std::unique_ptr<detail::HtmlPageImpl> impl_;
};

// `reference` read against `base` as a browser reads a link; empty when it is no address at all.
std::string resolve_address(const std::string& base, const std::string& reference);
// The scheme of an address in lower case ("http", "file"), empty when it has none.
std::string address_scheme(const std::string& address);
// A local file address as a path; empty for any other address.
std::string local_file_of(const std::string& address);
// The address of a local path.
std::string address_of_file(const std::string& path);
// The address without its fragment, and the fragment alone (without '#').
std::string address_without_fragment(const std::string& address);
std::string address_fragment(const std::string& address);

} // namespace display
