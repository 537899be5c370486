"""Reading a multipart/form-data request body as it arrives.

The body is read in chunks of CHUNK bytes and never held whole: each uploaded file goes
straight into a file of the request's private folder, under the name of its form field
(one of a fixed list), so that a request in flight costs a chunk of memory however large
its upload. Text fields are kept, up to MAX_FIELD bytes each.

    fields, uploads = read_form(stream, length, content_type, folder, names, max_file)

A body that breaks the form's rules is refused with BadRequest (400, or 413 for a part
over its limit, 415 for a form that is not multipart); one that ends before `length` bytes
is refused as ended early. A socket time-out while reading goes to the caller as it is.
"""
import email.message
import email.parser
import email.policy
import os

import operations
from operations import BadRequest

CHUNK = 64 * 1024
MAX_FIELD = 64 * 1024  # one text field
MAX_HEADERS = 8 * 1024  # the headers of one part, and a preamble before the first
MAX_PARTS = 64


def boundary_of(content_type):
    """The boundary of a multipart/form-data content type, as bytes."""
    if not content_type.lower().startswith("multipart/form-data"):
        raise BadRequest("the form must be sent as multipart/form-data", status=415)
    header = email.message.Message()
    header["Content-Type"] = content_type
    boundary = header.get_param("boundary")
    if not isinstance(boundary, str) or not 1 <= len(boundary) <= 70 or not boundary.isascii():
        raise BadRequest("the form data could not be read")
    return boundary.encode("ascii")


class _Body:
    """The request body, `length` bytes of `stream`, with a buffer of what is unread."""

    def __init__(self, stream, length):
        self.stream, self.left = stream, length
        # The first delimiter may open the body: a line break before it makes every
        # delimiter the same "\r\n--boundary".
        self.buffer = bytearray(b"\r\n")

    def more(self):
        """Reads the next chunk into the buffer; False at the end of the body."""
        if self.left == 0:
            return False
        chunk = self.stream.read(min(CHUNK, self.left))
        if not chunk:
            raise BadRequest("the request ended early")
        self.left -= len(chunk)
        self.buffer += chunk
        return True

    def take(self, count):
        """The next `count` bytes (fewer only at the end of the body)."""
        while len(self.buffer) < count and self.more():
            pass
        taken = bytes(self.buffer[:count])
        del self.buffer[:count]
        return taken

    def until(self, marker, sink, limit):
        """Hands `sink` every byte before the next `marker` (at most `limit` of them, or
        the part is refused as too large) and drops the marker; False when the body ends
        without one."""
        given = 0
        while True:
            at = self.buffer.find(marker)
            # Bytes that may begin a marker still to arrive stay in the buffer.
            ready = at if at >= 0 else max(0, len(self.buffer) - len(marker) + 1)
            given += ready
            if given > limit:
                raise BadRequest(f"a part of the form may hold at most {limit} bytes",
                                 status=413)
            if ready:
                sink(self.buffer[:ready])
                del self.buffer[:ready]
            if at >= 0:
                del self.buffer[:len(marker)]
                return True
            if not self.more():
                return False

    def drain(self):
        """Reads the rest of the body (the epilogue), keeping none of it."""
        self.buffer.clear()
        while self.more():
            self.buffer.clear()


def _part_headers(body):
    """The name and file name (None for a text field) of the next part."""
    raw = bytearray()
    if not body.until(b"\r\n\r\n", raw.extend, MAX_HEADERS):
        raise BadRequest("the form data could not be read")
    headers = email.parser.BytesHeaderParser(policy=email.policy.HTTP).parsebytes(bytes(raw))
    if headers.defects or headers.get_content_disposition() != "form-data":
        raise BadRequest("the form data could not be read")
    encoding = str(headers.get("Content-Transfer-Encoding", "binary")).lower()
    if encoding not in ("7bit", "8bit", "binary"):
        raise BadRequest("the form data may not be sent in a transfer encoding")
    return headers.get_param("name", header="content-disposition"), headers.get_filename()


def read_form(stream, length, content_type, folder, upload_names, max_file):
    """({field: text}, {upload field: path of its bytes in `folder`}): an upload field not
    in `upload_names` is read and dropped, and one that holds no bytes is no upload."""
    delimiter = b"\r\n--" + boundary_of(content_type)
    body = _Body(stream, length)
    if not body.until(delimiter, lambda _: None, MAX_HEADERS):  # the preamble is dropped
        raise BadRequest("the form data could not be read")
    fields, uploads, seen = {}, {}, set()
    for _ in range(MAX_PARTS + 1):
        after = body.take(2)
        if after == b"--":  # the closing delimiter
            body.drain()
            return fields, uploads
        if after != b"\r\n" or len(seen) == MAX_PARTS:
            raise BadRequest("the form data could not be read")
        name, file_name = _part_headers(body)
        if not name or name in seen:
            raise BadRequest("the form data has a nameless or repeated field")
        seen.add(name)
        if file_name is None:
            text = bytearray()
            if not body.until(delimiter, text.extend, MAX_FIELD):
                raise BadRequest("the form data could not be read")
            try:
                fields[name] = text.decode("utf-8")
            except UnicodeDecodeError:
                raise BadRequest(f"{name} is not UTF-8 text") from None
            continue
        if name not in upload_names:
            ended = body.until(delimiter, lambda _: None, max_file)
        else:
            path = os.path.join(folder, name)  # the visitor's file name is never used
            try:
                with open(path, "xb") as saved:
                    ended = body.until(delimiter, saved.write, max_file)
            except BadRequest as e:
                if e.status == 413:
                    e.message = f"{name}: an upload may hold at most {operations.mib(max_file)}"
                raise
            if os.path.getsize(path):
                uploads[name] = path
            else:
                os.remove(path)  # an empty file input is no upload
        if not ended:
            raise BadRequest("the form data could not be read")
    raise BadRequest("the form data could not be read")
