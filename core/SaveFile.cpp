#include "core/SaveFile.h"

#include <QByteArray>
#include <QSaveFile>

bool WriteAndCommit(QSaveFile& f, const char* data, qint64 size) {
    // A write that fits the device's buffer reaches the disk only when the
    // buffer is flushed, and the commit does not look at that flush: a disk
    // that fills up then would leave a cut file in place of the old one.
    if ((size > 0 && f.write(data, size) != size) || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool WriteAndCommit(QSaveFile& f, const QByteArray& bytes) {
    return WriteAndCommit(f, bytes.constData(), bytes.size());
}
