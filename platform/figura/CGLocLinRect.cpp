#include "figura/CGLocLinRect.h"

#include "figura/primitive_cache.h"

#include <new>

using High_precision_rect_cache = figura_detail::Primitive_cache<CGLocLinRect>;

CGLocLinRect* CGLocLinRect::TakeFromCache(long nId) {
    CGLocLinRect* taken = High_precision_rect_cache::take(nId);
    if (!taken)
        throw std::bad_alloc();
    return taken;
}

void CGLocLinRect::GiveBackToCache(CGLocLinRect* pRect) noexcept {
    High_precision_rect_cache::give_back(pRect);
}

std::size_t CGLocLinRect::CachedCount() noexcept {
    return High_precision_rect_cache::count();
}
