#include "models/utf8_text.h"

Utf8Text Utf8Text::fromUtf8(QByteArrayView utf8)
{
    return adopt(utf8.toByteArray());
}

Utf8Text Utf8Text::slice(const QByteArray &buffer, QByteArrayView utf8)
{
    QByteArray holder = buffer;
    QByteArray::DataPointer &whole = holder.data_ptr();
    if (utf8.isEmpty() || !whole.d_ptr())
        return fromUtf8(utf8);
    Q_ASSERT(utf8.data() >= buffer.constData()
             && utf8.data() + utf8.size() <= buffer.constData() + buffer.size());
    whole.ref(); // the slice's own reference; `holder` gives back its own
    return adopt(QByteArray(
        QByteArray::DataPointer(whole.d_ptr(), const_cast<char *>(utf8.data()), utf8.size())));
}
