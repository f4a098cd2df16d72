/*
 * Chooses which of a frame's four sides are drawn, replacing all four flags together.
 */
#include "TQRFrame.h"

TQRFrame::TQRFrame(QObject *owner) : QObject(owner)
{
}

void TQRFrame::setLines(bool top, bool bottom, bool left, bool right)
{
    m_drawTop = top;
    m_drawBottom = bottom;
    m_drawLeft = left;
    m_drawRight = right;
}
