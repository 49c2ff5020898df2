#include "figura/CGRectangle.h"

#include "figura/primitive_cache.h"

#include <new>

using Rectangle_cache = figura_detail::Primitive_cache<CGRectangle>;

CGRectangle* CGRectangle::TakeFromCache(long nId) {
    CGRectangle* taken = Rectangle_cache::take(nId);
    if (!taken)
        throw std::bad_alloc();
    return taken;
}

void CGRectangle::GiveBackToCache(CGRectangle* pRect) noexcept {
    Rectangle_cache::give_back(pRect);
}

std::size_t CGRectangle::CachedCount() noexcept {
    return Rectangle_cache::count();
}
