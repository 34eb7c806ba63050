#pragma once

#include <unknwn.h>

#include <utility>

// One counted reference to a COM object, released when it goes: the COM counterpart of a file
// handle's wrapper. Copying takes a reference of its own; moving hands the one reference over.
template <typename T>
class CComRef {
 public:
  CComRef() = default;
  CComRef(const CComRef& other) : m_object(other.m_object) {
    if (m_object != nullptr) {
      m_object->AddRef();
    }
  }
  CComRef(CComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  CComRef& operator=(CComRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~CComRef() { Reset(); }

  // Takes over a reference that the caller already holds (what a factory, QueryInterface or an
  // out parameter handed out).
  static CComRef Adopt(T* object) {
    CComRef reference;
    reference.m_object = object;
    return reference;
  }
  // Takes a reference of its own to an object that someone else keeps alive for now.
  static CComRef Share(T* object) {
    if (object != nullptr) {
      object->AddRef();
    }
    return Adopt(object);
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  // Where a call that hands out a reference writes it; the reference held so far goes first.
  T** Out() {
    Reset();
    return &m_object;
  }
  // Gives the reference to the caller, who must release it (an interface method's out parameter).
  T* Detach() { return std::exchange(m_object, nullptr); }
  void Reset() {
    if (T* object = std::exchange(m_object, nullptr)) {
      object->Release();
    }
  }

  // The same object through another interface, or an empty reference when it has none.
  template <typename U>
  CComRef<U> Query(REFIID iid) const {
    CComRef<U> other;
    if (m_object != nullptr) {
      m_object->QueryInterface(iid, reinterpret_cast<void**>(other.Out()));
    }
    return other;
  }

 private:
  T* m_object = nullptr;
};
