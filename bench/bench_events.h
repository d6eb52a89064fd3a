// A wait for the benchmarks of widgets: the event loop keeps running (a view
// paints, asks for work and takes results) until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Runs the event loop until Done holds or Seconds pass; whether it held.
template <class F>
bool WaitForEvents(F&& Done, int Seconds = 600) {
  QElapsedTimer clock;
  clock.start();
  while (!Done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (clock.elapsed() > Seconds * 1000) return false;
    QThread::usleep(100);
  }
  return true;
}
