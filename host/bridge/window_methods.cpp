/*
 * Forwards window calls to the window whose page made them, and answers the command line from the
 * recorded program arguments. RecordProgramArguments must have run first, or that text is empty.
 */
#include "host/bridge/bridge_methods.h"
#include "host/bridge/program_arguments.h"

std::string Bridge_dialog_selectFolder(const CBridgeContext& context) {
  return context.m_window.SelectFolder();
}

std::string Bridge_dialog_selectFile(const CBridgeContext& context, const std::string& filter) {
  return context.m_window.SelectFile(filter);
}

std::int32_t Bridge_dialog_open(const CBridgeContext& context, const CBridgePath& page,
                                std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, bool modeless, bool resizable,
                                bool toolWindow) {
  // The request is filled by position, so this order must match CDialogRequest's fields: swapped
  // flags would still compile.
  std::int32_t opened = context.m_window.OpenDialog(
      CDialogRequest{page, x, y, width, height, modeless, resizable, toolWindow});
  // No cause is known here. CNoWindow answers 0, so a headless dialog_open is noted as failed too.
  if (opened == 0) {
    context.NoteFailure();
  }
  return opened;
}

void Bridge_dialog_close(const CBridgeContext& context) {
  context.m_window.CloseDialog();
}

void Bridge_app_terminate(const CBridgeContext& context) {
  context.m_window.TerminateApplication();
}

void Bridge_app_set_caption(const CBridgeContext& context, const std::string& caption) {
  context.m_window.SetCaption(caption);
}

std::string Bridge_system_getCmdLine(const CBridgeContext&) {
  return FormatCommandLineText(RecordedProgramArguments());
}
