#pragma once
// The invalid-entry feedback of an edit field (TEditText::ValidationFailed
// of the Mac framework): what the operator gets when code refuses the text of
// a field, for example before it opens a menu that depends on that text.
// Kept beside the controls so that the widely included control header stays
// as it is.

class TEditText;

// A beep, the field made the application's target (with the keyboard focus
// on its widget) and its whole text selected, so that the operator can type
// the text anew. `error` is the field's validation error (GetValidationError);
// it is logged, nothing is shown.
void ValidationFailed(TEditText& field, long error);
