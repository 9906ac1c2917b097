#pragma once
// Before kurbix appends a message to an existing ZCONNECT buffer (-zer -a)
// it makes sure that the buffer ends on a whole message: a message cut off
// by a run that was killed, or written damaged by another program, would
// take the new message into its body (its LEN: runs past the end of the
// file), and CrossPoint would read a damaged buffer.

#include "common/files.h"
#include "common/status.h"

namespace kurbix {

// Walks the buffer from its start: header lines up to the empty line (an
// empty line before a header is no message and is passed over), a LEN:
// line (keyword in any letter case, the value a decimal number after blanks
// or TABs), and exactly that many bytes of body, which are skipped without
// being read. Ok when the file ends behind a whole message (or is empty). A
// damaged message gives an error with reason kOther whose message names the
// file, the message's number and the byte where it begins, and says what is
// wrong; a read error gives the file layer's status.
vm::Status CheckBufferEnd(vm::File& buffer);

}  // namespace kurbix
