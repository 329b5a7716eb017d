/* Public interface of the unzip engine (libunzengine.so) and the zip engine (libzipengine.so).
 * The parameter block and the callback record keep the field order of the original engines'
 * interface; pointers are native pointers, so offsets differ from the 32-bit layout. */
#ifndef UNZENGINE_H
#define UNZENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UNZENGINE_VERSION 190 /* release 1.90, times 100 */
#define ZIPENGINE_VERSION 190

/* Callback action codes. */
enum {
  kUnzActionTick = 0,
  kUnzActionNewFile = 1,  /* size = entry size, text = entry name */
  kUnzActionProgress = 2, /* size = bytes done since the last report */
  kUnzActionEndOfBatch = 3,
  kUnzActionMessage = 4,    /* error_code, text = message */
  kUnzActionTotalFiles = 5, /* size = number of entries to process */
  kUnzActionTotalSize = 6,  /* size = bytes to process */
  kUnzActionRename = 7,
  kUnzActionPassword = 8, /* size = repeat count, text = entry name; answer below */
  kUnzActionCrcError = 9,
  kUnzActionOverwrite = 10,
  kUnzActionSkipped = 11, /* error_code = reason, text = entry name */
  kUnzActionComment = 12,
  kUnzActionStream = 13,
  kUnzActionExtraData = 14
};

/* The record handed to the callback routine. For a password request the callee writes the
 * password into `text` (at most 80 characters, zero-terminated) and returns 1, or returns 0 to
 * skip the entry; it may set `size` to 0 to say "cancel all" (no further prompts). */
typedef struct UnzCallbackRecord {
  void* caller; /* the caller field of the parameter block, unchanged */
  int32_t version;
  int32_t is_operation_zip; /* non-zero when the request comes from the zip engine */
  int32_t action_code;
  int32_t error_code;
  uint32_t size;
  char text[512];
} UnzCallbackRecord;

typedef int (*UnzCallbackFn)(UnzCallbackRecord* record);

/* One file specification: a name to match, compared whole, letter case ignored, "/" and "\"
 * alike. */
typedef struct UnzFileSpec {
  const char* spec;
  char reserved[64];
} UnzFileSpec;

/* Flags are -1 (true) or 0 (false). */
typedef struct UnzExecParams {
  void* handle;    /* parent of the engine's own dialogs; 0 when unattended */
  void* caller;    /* handed back in every callback */
  int32_t version; /* the engine version reported when the library was loaded */
  UnzCallbackFn callback;
  int32_t trace;
  int32_t reserved20;
  const char* password; /* zero-terminated, or null */
  int32_t test;         /* test only, write nothing */
  int32_t reserved32;
  int32_t reserved36;
  int32_t reserved40; /* always -1 */
  int32_t verbose;
  int32_t update;
  int32_t freshen;
  int32_t directories;       /* keep the stored folder names below the base folder */
  int32_t overwrite;         /* replace existing files */
  int32_t spec_count;        /* 0 = every entry */
  const char* zip_file_name; /* the archive to read */
  const UnzFileSpec* specs;  /* spec_count records */
  int32_t reserved76;
  void* stream_output[3];       /* memory-stream extraction: unused, 0 */
  void* stream_input[3];        /* stream input: unused, 0 */
  int32_t password_req_count;   /* how many times a password may be asked for one entry */
  const char* extract_base_dir; /* folder below which entries are written; null = current */
  int32_t reserved112[8];
  int32_t seven; /* the constant 7 */
} UnzExecParams;

/* Zip engine parameter block: only what the zip engine needs to answer. */
typedef struct ZipExecParams {
  void* handle;
  void* caller;
  int32_t version;
  UnzCallbackFn callback;
} ZipExecParams;

/* Entry points, looked up by name. */
typedef int32_t (*UnzEngineExecFn)(UnzExecParams* params); /* entries extracted, or < 0 */
typedef int32_t (*GetUnzEngineVersionFn)(void);
typedef int32_t (*GetUnzEnginePrivVersionFn)(void);
typedef int32_t (*ZipEngineExecFn)(ZipExecParams* params);
typedef int32_t (*GetZipEngineVersionFn)(void);

int32_t UnzEngineExec(UnzExecParams* params);
int32_t GetUnzEngineVersion(void);
int32_t GetUnzEnginePrivVersion(void);
int32_t ZipEngineExec(ZipExecParams* params);
int32_t GetZipEngineVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* UNZENGINE_H */
