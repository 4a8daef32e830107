/*
 * Keeps a pixel set as rectangles that never overlap. add() and subtract() both rely on cutting
 * one rectangle around another, which leaves up to four disjoint pieces. Because no pixel is held
 * twice, coverage can be measured by summing areas.
 */
#include "lumo/region.h"

#include <algorithm>

namespace {

// Appends the parts of `r` outside `cut` (at most four bands).
void appendOutside(const Rect& r, const Rect& cut, std::vector<Rect>& out)
{
    Rect common = r.intersect(cut);
    if (common.isEmpty()) {
        out.push_back(r);
        return;
    }
    // Top and bottom bands take the full width, left and right only the height in common, so the
    // pieces are disjoint. Cutting (2,3,5,6) out of (0,0,10,10) gives (0,0,10,3), (0,6,10,10),
    // (0,3,2,6) and (5,3,10,6).
    if (r.top < common.top) out.push_back(Rect(r.left, r.top, r.right, common.top));
    if (common.bottom < r.bottom) out.push_back(Rect(r.left, common.bottom, r.right, r.bottom));
    if (r.left < common.left) out.push_back(Rect(r.left, common.top, common.left, common.bottom));
    if (common.right < r.right) out.push_back(Rect(common.right, common.top, r.right, common.bottom));
}

// Fragmented regions cost more to clip against than they save; beyond this, keep the bounds.
constexpr size_t kMaxRects = 64;

}  // namespace

Rect Region::boundRect() const
{
    Rect bound;
    for (const Rect& r : m_rects) bound |= r;
    return bound;
}

void Region::add(const Rect& r)
{
    if (r.isEmpty()) return;
    for (const Rect& existing : m_rects)
        if (existing.contains(r)) return;
    // Dropping rectangles that `r` swallows keeps the list short and avoids cutting `r` around
    // them.
    m_rects.erase(std::remove_if(m_rects.begin(), m_rects.end(), [&](const Rect& e) { return r.contains(e); }),
                  m_rects.end());
    // Whatever is left of `r` after cutting it around each existing rectangle is new, so appending
    // it creates no overlap.
    std::vector<Rect> pieces{r};
    for (const Rect& existing : m_rects) {
        std::vector<Rect> next;
        for (const Rect& piece : pieces) appendOutside(piece, existing, next);
        pieces.swap(next);
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
    // The bounds may include pixels that were never added, so a region can grow beyond the union
    // of its parts.
    if (m_rects.size() > kMaxRects) m_rects.assign(1, boundRect());
}

void Region::add(const Region& other)
{
    for (const Rect& r : other.m_rects) add(r);
}

void Region::subtract(const Rect& r)
{
    if (r.isEmpty()) return;
    std::vector<Rect> next;
    for (const Rect& existing : m_rects) appendOutside(existing, r, next);
    m_rects.swap(next);
}

void Region::intersect(const Rect& r)
{
    std::vector<Rect> next;
    for (const Rect& existing : m_rects) {
        Rect common = existing.intersect(r);
        if (!common.isEmpty()) next.push_back(common);
    }
    m_rects.swap(next);
}

void Region::offset(int dx, int dy)
{
    for (Rect& r : m_rects) r.offset(dx, dy);
}

Region::Coverage Region::contains(const Rect& r) const
{
    if (r.isEmpty()) return None;
    long covered = 0;
    for (const Rect& existing : m_rects) {
        Rect common = existing.intersect(r);
        covered += static_cast<long>(common.width()) * common.height();
    }
    if (covered == 0) return None;
    return covered == static_cast<long>(r.width()) * r.height() ? Fully : Partly;
}

bool Region::contains(int x, int y) const
{
    for (const Rect& r : m_rects)
        if (r.ptInRect(x, y)) return true;
    return false;
}
