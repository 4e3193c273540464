package torvex;

/**
 * The crypto core's Java natives: one per cr_ function, exported by the core
 * library itself (load it with System.load first). Handles are longs whose
 * low 32 bits are the core's handle; outputs come back in element 0 of the
 * int[] and long[] cells, texts in StringBuffers. Every method returns the
 * cr_ function's result, or 49 when an argument does not fit.
 */
public final class Zarn4 {
    private Zarn4() {}

    public static native int cr_buf_decode(long netkey, byte[] data, int length, byte[] output, int[] outputLength);
    public static native int cr_buf_encode(long netkey, int recipient, byte[] data, int length, byte[] output, int[] outputLength);
    public static native int cr_buf_get_sign_struct(long context, byte[] data, int length, int offset, byte[] signature, int[] signatureLength, StringBuffer id, int[] blockLength);
    public static native int cr_buf_put_sign_struct(long context, byte[] data, int length, int[] newLength, byte[] signature, int signatureLength, String id);
    public static native int cr_change_elgkey(long context, byte[] romId, int[] romLength);
    public static native int cr_change_netkey(long context, String installedPath, String outputPath, String gkPath, String uzPath, String password);
    public static native int cr_check_buf(long context, long pubkey, byte[] data, int length, byte[] signature, int signatureLength);
    public static native int cr_check_file(long context, long base, String path, int block, int cut, StringBuffer id);
    public static native int cr_check_fileW(long context, long base, String path, int block, int cut, StringBuffer id);
    public static native int cr_check_hash(long context, long pubkey, byte[] digest, int length, byte[] signature, int signatureLength);
    public static native int cr_compress_block(long context, byte[] data, int length, byte[] output, int[] outputLength);
    public static native int cr_elgkey_close(long context, long key);
    public static native int cr_elgkey_getid(long context, long key, StringBuffer id);
    public static native int cr_extend_netkey_table(long context, String tablePath, String name, int newCount, int[] oldCount);
    public static native int cr_file_compress(long context, String source, String destination);
    public static native int cr_file_compressW(long context, String source, String destination);
    public static native int cr_file_decode(long netkey, String source, String destination);
    public static native int cr_file_decodeW(long netkey, String source, String destination);
    public static native int cr_file_encode(long netkey, int recipient, String source, String destination);
    public static native int cr_file_encodeW(long netkey, int recipient, String source, String destination);
    public static native int cr_file_get_sign_struct(long context, String path, int offset, byte[] signature, int[] signatureLength, StringBuffer id, int[] blockLength);
    public static native int cr_file_get_sign_structW(long context, String path, int offset, byte[] signature, int[] signatureLength, StringBuffer id, int[] blockLength);
    public static native int cr_file_put_sign_struct(long context, String path, byte[] signature, int signatureLength, String id);
    public static native int cr_file_put_sign_structW(long context, String path, byte[] signature, int signatureLength, String id);
    public static native int cr_file_uncompress(long context, String source, String destination);
    public static native int cr_file_uncompressW(long context, String source, String destination);
    public static native int cr_gen_elgkey(long context, StringBuffer password, byte[] keyPath, int[] reserved, long[] pubkey, String id, byte[] romId, int[] romLength);
    public static native int cr_gen_elgkey_ext(long context, String id, StringBuffer password, byte[] keyPath, int[] reserved, int slot, long[] pubkey, byte[] romId, int[] romLength);
    public static native int cr_gen_elgkey_mk(long context, byte[] mkRecord, int mkLength, byte[] keyPath, int[] reserved, long[] pubkey, String id, byte[] romId, int[] romLength);
    public static native int cr_gen_elgkey_mk_ext(long context, String id, byte[] mkRecord, int mkLength, byte[] keyPath, int[] reserved, int slot, long[] pubkey, byte[] romId, int[] romLength);
    public static native int cr_gen_enckey(long context, int network, int subscriber, byte[] table, int tableLength, byte[] tableKey, int tableKeyLength, String prefix);
    public static native int cr_gen_gk(long context, String password, byte[] image, int[] imageLength, byte[] romId, int[] romLength);
    public static native int cr_gen_keypair(long context, StringBuffer password, String keyPath, long[] pubkey, String id);
    public static native int cr_gen_keypair_mk(long context, byte[] mkRecord, int mkLength, String keyPath, long[] pubkey, String id);
    public static native int cr_gen_masterkey(long context, byte[] masterKey, int[] masterKeyLength);
    public static native int cr_gen_netkey_table(long context, int network, int count, String tablePath, String tableKeyPath);
    public static native int cr_gen_onetime_keypair(long context, long[] key, long[] pubkey, String id);
    public static native int cr_gen_pubkey(long context, long key, long[] pubkey);
    public static native int cr_get32_random(long context, byte[] random);
    public static native int cr_get_cert_usage_info(long context, byte[] certificate, int length, StringBuffer subjectTool, StringBuffer issuerTools, StringBuffer policies);
    public static native int cr_get_handle_type(long handle, int[] type);
    public static native int cr_get_param(long handle, int parameter, int[] value);
    public static native int cr_get_tm_number(long context, byte[] romId, int[] romLength);
    public static native int cr_get_version_info(StringBuffer banner);
    public static native int cr_gk_copy_tm(long context, byte[] record, int length, byte[] romId, int[] romLength);
    public static native int cr_gk_read_tm(long context, byte[] key, int[] keyLength, byte[] sbox, int[] sboxLength, byte[] romId, int[] romLength);
    public static native int cr_hash_calc(long hash, byte[] data, int length);
    public static native int cr_hash_close(long hash);
    public static native int cr_hash_dup(long hash, long[] copy);
    public static native int cr_hash_open(long[] hash);
    public static native int cr_hash_return(long hash, byte[] digest, int[] digestLength);
    public static native int cr_hash_set(long hash, byte[] digest);
    public static native int cr_init(int mode, String gkPath, String uzPath, String password, byte[] name, int[] nameLength, int[] flags, long[] context);
    public static native int cr_init_zarn4(String folder, int mode, String gkPath, String uzPath, String password, byte[] name, int[] nameLength, int[] flags, long[] context, String statePath, int allowExternal, int[] initResult);
    public static native int cr_init_buf(int mode, byte[] gk, int gkLength, byte[] uz, int uzLength, String password, byte[] name, int[] nameLength, int[] flags, long[] context);
    public static native int cr_init_prnd(long context, String statePath, int allowExternal);
    public static native int cr_init_random(long ownerWindow);
    public static native int cr_install_masterkey(long context, byte[] masterKey, int length, byte[] record, int[] recordLength);
    public static native int cr_install_netkey(long context, String keyPath, String pairPath, String installedPath);
    public static native int cr_load_zarn_dll(String folder);
    public static native int cr_load_elgkey(long context, String password, byte[] keyPath, int reserved, byte[] romId, int[] romLength, StringBuffer id, long[] key);
    public static native int cr_load_elgkey_ext(long context, String password, byte[] keyPath, int recordFlag, byte[] romId, int[] romLength, StringBuffer id, int slot, long[] key);
    public static native int cr_load_elgkey_mk(long context, byte[] mkRecord, int mkLength, byte[] keyPath, int reserved, byte[] romId, int[] romLength, StringBuffer id, long[] key);
    public static native int cr_load_elgkey_mk_ext(long context, byte[] mkRecord, int mkLength, byte[] keyPath, int recordFlag, byte[] romId, int[] romLength, StringBuffer id, int slot, long[] key);
    public static native int cr_load_pcrypt_key(long context, long key, int pubkey, int compress, long[] netkey);
    public static native int cr_netbuf_load(long context, byte[] table, int length, int compress, long[] netkey);
    public static native int cr_netfile_load(long context, String path, int compress, long[] netkey);
    public static native int cr_netkey_close(long netkey);
    public static native int cr_pkbase_add(long base, long pubkey, byte[] extra, int length);
    public static native int cr_pkbase_close(long base);
    public static native int cr_pkbase_find(long base, String id, byte[] extra, int[] extraLength, long[] pubkey);
    public static native int cr_pkbase_findfirst(long base, long[] pubkey, byte[] extra, int[] extraLength);
    public static native int cr_pkbase_findnext(long base, long[] pubkey, byte[] extra, int[] extraLength);
    public static native int cr_pkbase_load(long context, String path, int extraSize, int writable, long[] base);
    public static native int cr_pkbase_open(String path, int extraSize, int writable, long[] base);
    public static native int cr_pkbase_open_membuf(byte[] image, int length, int extraSize, long[] base);
    public static native int cr_pkbase_remove(long base, String id);
    public static native int cr_pkbase_save(long base, String path);
    public static native int cr_pkey_close(long pubkey);
    public static native int cr_pkey_getid(long pubkey, StringBuffer id);
    public static native int cr_pkey_getinfo(long pubkey, StringBuffer id, byte[] record, int[] recordLength);
    public static native int cr_pkey_put(byte[] record, byte[] id, long[] pubkey);
    public static native int cr_read_skey(long context, String password, String keyPath, StringBuffer id, long[] key);
    public static native int cr_read_skey_mk(long context, byte[] mkRecord, int mkLength, String keyPath, StringBuffer id, long[] key);
    public static native int cr_read_three_tm_page(long context, byte[] pages);
    public static native int cr_read_tm(byte[] page, int[] pageLength);
    public static native int cr_read_tmkey(byte[] key, int[] keyLength);
    public static native int cr_set_gkuz(long context, int mode, String gkPath, String uzPath, String password);
    public static native int cr_set_param(long handle, int parameter, int value);
    public static native int cr_sign_buf(long context, long key, byte[] data, int length, byte[] signature, int[] signatureLength);
    public static native int cr_sign_file(long context, long key, String path);
    public static native int cr_sign_fileW(long context, long key, String path);
    public static native int cr_sign_hash(long context, long key, byte[] digest, int length, byte[] signature, int[] signatureLength);
    public static native int cr_start_compress(long context);
    public static native int cr_start_uncompress(long context);
    public static native int cr_uncompress_block(long context, byte[] data, int length, byte[] output, int[] outputLength);
    public static native int cr_uninit(long context);
    public static native int cr_write_prnd(long context, String statePath);
    public static native int cr_write_tm(byte[] page, int length);
    public static native int cr_write_tmkey(byte[] key, int length);
}
