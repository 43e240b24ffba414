#include "models/utf8_text.h"

Utf8Text Utf8Text::fromUtf8(QByteArrayView utf8)
{
    return adopt(utf8.toByteArray());
}

Utf8Text Utf8Text::slice(const QByteArray &buffer, QByteArrayView utf8)
{
    // Read only: the header is looked at and given one more reference.
    QByteArray::DataPointer &whole = const_cast<QByteArray &>(buffer).data_ptr();
    if (utf8.isEmpty() || !whole.d_ptr())
        return fromUtf8(utf8);
    Q_ASSERT(utf8.data() >= buffer.constData()
             && utf8.data() + utf8.size() <= buffer.constData() + buffer.size());
    whole.ref(); // the slice's own reference
    return adopt(QByteArray(
        QByteArray::DataPointer(whole.d_ptr(), const_cast<char *>(utf8.data()), utf8.size())));
}
