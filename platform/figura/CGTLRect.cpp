#include "figura/CGTLRect.h"

#include "figura/primitive_cache.h"

using Rect_cache = figura_detail::Primitive_cache<CGTLRect>;

CGTLRect* CGTLRect::TakeFromCache(long nId) {
    CGTLRect* taken = Rect_cache::take(nId);
    if (!taken)
        throw std::bad_alloc();
    return taken;
}

void CGTLRect::GiveBackToCache(CGTLRect* pRect) noexcept {
    Rect_cache::give_back(pRect);
}

std::size_t CGTLRect::CachedCount() noexcept {
    return Rect_cache::count();
}
