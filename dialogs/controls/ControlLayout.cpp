/*
 * Pure geometry with no widgets: the width of bold text, the numeric field's size around its text,
 * and the positions of caption, field and arrows in the combined control. combi::Dispose sets the
 * coordinates along one row (caption left or right) or two rows (caption above or below), and for
 * a single row hands the vertical placing to AjusteHeight. Each function takes the current places
 * by value and returns them changed.
 */
#include "dialogs/controls/ControlLayout.h"

#include "platform/Numbers.h"

#include <algorithm>

namespace {

// base + d / 2 in real arithmetic, then truncated.
qint32 PlusHalf(qint32 base, qint32 d)
{
    return ToInt32(base + d / 2.0);
}

} // namespace

qint32 MeasuredLabelWidth(double stringWidth, qint32 textHeight, bool bold)
{
    // Bold text is widened by 0.3 text height: 40 pixels at height 15 becomes 44.5 before
    // conversion.
    return ToInt32(bold ? stringWidth + 0.3 * textHeight : stringWidth);
}

EditNumGeometry EditNumResize(qint32 margin, qint32 width, qint32 textHeight)
{
    EditNumGeometry geometry;
    // Text height 16 gives a field 24 high; margin 2 becomes 5, so width 80 yields a container 90
    // x 34.
    geometry.fieldHeight = ToInt32(textHeight * 1.5);
    geometry.margin = std::max(margin, 5);
    geometry.container = QSize(width + 2 * geometry.margin, geometry.fieldHeight + 2 * geometry.margin);
    return geometry;
}

namespace combi {

Places AjusteHeight(qint32 margin, const Sizes& sizes, Places current)
{
    const qint32 lh = sizes.caption.height();
    const qint32 fh = sizes.field.height();
    const qint32 ah = sizes.arrows.height();
    qint32 tallest = lh;
    QPoint* top = &current.caption;
    // The comparisons are strict, so on a tie the caption, then the field, counts as tallest.
    if (fh > tallest) {
        tallest = fh;
        top = &current.field;
    }
    if (ah > tallest) {
        tallest = ah;
        top = &current.arrows;
    }
    const qint32 first = margin + 1;
    current.caption.setY(top == &current.caption ? first : PlusHalf(first, tallest - lh));
    current.field.setY(top == &current.field ? first : PlusHalf(first, tallest - fh));
    // Margin 2, caption 16, field 22, arrows 23: the arrows top at 3, the field at 3 + 1/2 = 3,
    // the caption at 3 + 7/2 = 6; container height 23 + 4 + 2 = 29.
    current.arrows.setY(top == &current.arrows ? first : PlusHalf(first, tallest - ah));
    current.container.setHeight(tallest + 2 * margin + 2);
    return current;
}

Places Dispose(qint32 dispoLeg, qint32 dispoArrow, qint32 margin, const Sizes& sizes, Places current)
{
    const qint32 m = margin;
    const qint32 lw = sizes.caption.width();
    const qint32 lh = sizes.caption.height();
    const qint32 fw = sizes.field.width();
    const qint32 fh = sizes.field.height();
    const qint32 aw = sizes.arrows.width();
    const qint32 ah = sizes.arrows.height();
    const qint32 group = fw + 3 + aw; // field and arrows with their spacing
    Places& p = current;

    switch (dispoLeg) {
    case 1: // caption, field, arrows, touching
        p.caption.setX(m + 1);
        p.field.setX(p.caption.x() + lw);
        p.arrows.setX(p.field.x() + fw);
        p.container.setWidth(p.arrows.x() + aw + m + 6);
        return AjusteHeight(m, sizes, p);
    case 2: // arrows, field, caption, 3 apart
        p.arrows.setX(m + 4);
        p.field.setX(p.arrows.x() + aw + 3);
        p.caption.setX(p.field.x() + fw + 3);
        p.container.setWidth(p.caption.x() + lw + m + 2);
        return AjusteHeight(m, sizes, p);
    case 0: { // caption above the field and arrows
        p.caption.setY(m + 1);
        const qint32 row = p.caption.y() + lh;
        // The taller of field and arrows sits on the row, and the other is centred on it.
        if (fh < ah) {
            p.arrows.setY(row);
            p.field.setY(PlusHalf(row, ah - fh));
            p.container.setHeight(p.arrows.y() + ah + m + 2);
        } else {
            p.field.setY(row);
            p.arrows.setY(PlusHalf(p.field.y(), fh - ah));
            p.container.setHeight(p.field.y() + fh + m + 2);
        }
        break;
    }
    case 3: // caption below the field and arrows
        if (fh < ah) {
            p.arrows.setY(m + 1);
            p.field.setY(PlusHalf(m + 1, ah - fh));
            p.caption.setY(p.arrows.y() + ah);
        } else {
            p.field.setY(m + 1);
            p.arrows.setY(PlusHalf(p.field.y(), fh - ah));
            p.caption.setY(p.field.y() + fh);
        }
        p.container.setHeight(p.caption.y() + lh + m + 2);
        break;
    default:
        // The places come back unchanged, and no dispoArrow step follows.
        return p;
    }

    // Two rows: the narrower of caption and group is centred on the wider.
    if (dispoArrow == 0) {
        if (lw >= group) {
            p.caption.setX(m + 1);
            p.field.setX(PlusHalf(p.caption.x(), lw - group));
            p.arrows.setX(p.field.x() + fw);
            p.container.setWidth(p.caption.x() + lw + 2 * m + 4);
        } else {
            p.field.setX(m + 1);
            // Margin 2, caption 40, field 90, arrows 11 give group 104: field at 3, caption at 3 +
            // 64/2 = 35, arrows at 93, width 3 + 104 + 4 + 7 = 118.
            p.caption.setX(PlusHalf(m + 1, group - lw));
            p.arrows.setX(p.field.x() + fw);
            p.container.setWidth(p.field.x() + group + 2 * m + 7);
        }
    } else if (dispoArrow == 1) {
        if (lw >= group) {
            p.caption.setX(m + 1);
            p.arrows.setX(PlusHalf(p.caption.x(), lw - group));
            p.field.setX(p.arrows.x() + aw + 3);
            p.container.setWidth(p.caption.x() + lw + 2 * m + 4);
        } else {
            p.caption.setX(PlusHalf(m + 1, group - lw));
            p.arrows.setX(m + 4);
            p.field.setX(p.arrows.x() + aw + 3);
            p.container.setWidth(p.arrows.x() + group + 2 * m + 4);
        }
    }
    return p;
}

} // namespace combi
