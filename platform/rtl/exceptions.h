// The run-time layer's exception classes. Every failure the platform reports
// derives from Exception, itself a std::exception carrying its message.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(const String& message) : fMessage(message), fUtf8(message.toStdString()) {}
  const char* what() const noexcept override { return fUtf8.c_str(); }
  const String& Message() const { return fMessage; }

 private:
  String fMessage;
  std::string fUtf8;
};

class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EInOutError : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EAbstractError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
// An object used as a class it is not ("Invalid class typecast").
class EInvalidCast : public Exception { using Exception::Exception; };
