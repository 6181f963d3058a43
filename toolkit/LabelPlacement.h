#pragma once

class QLabel;
class QWidget;

namespace vexa {

// Distance from the top of a control to the baseline of its (first line of)
// text, as Qt's own styles draw it: line edits, buttons, check boxes, combo
// boxes, plain text boxes and labels.
int textBaseline(const QWidget* control);

// Moves a caption to x and onto the control's text baseline; the control and
// the caption share a parent or the control lies inside the caption's parent.
void alignOnBaseline(QLabel* caption, const QWidget* control, int x);

// Puts a caption beside the control it names: on the control's text baseline,
// and left of the control far enough that neither the control nor the focus
// frame drawn `frameMargin` pixels around it touches the text. The caption
// keeps its present (designed) x when that is far enough left, and never goes
// below 0.
void placeCaption(QLabel* caption, const QWidget* control, int frameMargin);

} // namespace vexa
