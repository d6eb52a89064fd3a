// The message of the exception a call raises, for tests that check what a
// user is told; empty text when the call raises nothing.
#pragma once

#include <QString>

#include <exception>
#include <functional>

inline QString RaisedMessage(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QString();
}
