#pragma once
// How the dispatcher reports a failure thrown by a handler: alert 1001 with
// the error number, nothing for a cancel by the operator (-128) or the
// silent failure (0, thrown after the operator was told or asked already).

class CMacException_AC;

void ShowFailure(const CMacException_AC& e);
