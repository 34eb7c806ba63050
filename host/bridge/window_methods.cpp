#include "host/bridge/bridge_methods.h"
#include "host/program_arguments.h"

CBridgeOutcome Bridge_dialog_selectFolder(const CBridgeCall& call) {
  return call.m_window.SelectFolder();
}

CBridgeOutcome Bridge_dialog_selectFile(const CBridgeCall& call) {
  return call.m_window.SelectFile(call.String(0));
}

CBridgeOutcome Bridge_dialog_open(const CBridgeCall& call) {
  CDialogRequest request{call.String(0),  call.Integer(1), call.Integer(2), call.Integer(3),
                         call.Integer(4), call.Boolean(5), call.Boolean(6), call.Boolean(7)};
  return call.m_window.OpenDialog(request);
}

CBridgeOutcome Bridge_dialog_close(const CBridgeCall& call) {
  call.m_window.CloseDialog();
  return {};
}

CBridgeOutcome Bridge_app_terminate(const CBridgeCall& call) {
  call.m_window.TerminateApplication();
  return {};
}

CBridgeOutcome Bridge_app_set_caption(const CBridgeCall& call) {
  call.m_window.SetCaption(call.String(0));
  return {};
}

CBridgeOutcome Bridge_system_getCmdLine(const CBridgeCall&) {
  return FormatCommandLineText(RecordedProgramArguments());
}
