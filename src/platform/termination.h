#pragma once

class QCoreApplication;

// Makes SIGTERM, SIGINT and SIGHUP end the event loop normally, so everything
// that runs on the way out (flushing the stores) runs for them too.
void installTerminationHandlers(QCoreApplication &app);
