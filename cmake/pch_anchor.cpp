// Anchor of the shared precompiled headers (cmake/QelCommon.cmake): the
// targets that build them need a source of their own.
