#include "host/bridge/bridge_types.h"

const char* BridgeErrorName(BridgeError error) {
  switch (error) {
    case BridgeError::UnknownName:
      return "DISP_E_UNKNOWNNAME";
    case BridgeError::BadParamCount:
      return "DISP_E_BADPARAMCOUNT";
    case BridgeError::ParamNotOptional:
      return "DISP_E_PARAMNOTOPTIONAL";
    case BridgeError::TypeMismatch:
      return "DISP_E_TYPEMISMATCH";
    case BridgeError::InvalidArgument:
      return "E_INVALIDARG";
    case BridgeError::OutOfMemory:
      return "E_OUTOFMEMORY";
    case BridgeError::NotImplemented:
      return "E_NOTIMPL";
  }
  return "E_FAIL";
}
