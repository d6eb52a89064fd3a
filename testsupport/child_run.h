// Runs a piece of a test in a child process: what a kill, a file-size limit
// or a crash does there stays out of the test runner.
#pragma once

#include <QByteArray>

#include <exception>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// Runs Body in a forked child and returns the text it returned ("raised: "
// and the message for an exception); a child killed before it returned
// gives what it had written, nothing.
inline QByteArray InChild(const std::function<QByteArray()>& Body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // The child never returns into the test runner, whatever happens.
    QByteArray text;
    try {
      text = Body();
    } catch (const std::exception& e) {
      text = QByteArray("raised: ") + e.what();
    } catch (...) {
      text = "raised";
    }
    (void)!::write(fds[1], text.constData(), size_t(text.size()));
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray text;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, int(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}
