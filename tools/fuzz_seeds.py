#!/usr/bin/env python3
"""Writes the hostile seeds of every fuzz corpus (fuzz/seeds/<target>/deep_*, huge_*):
nesting far past the readers' bound and inputs of hundreds of kilobytes, so that each
replay in ./dev test and each fuzz run starts from them. The hand-made seeds beside
them are kept. Run from the repository root: tools/fuzz_seeds.py"""
import base64
import json
import os
import subprocess

KEY = b"3f9a1c7e5b2d8064"
DEEP = 50_000
HUGE = 100_000
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "seeds")


def encrypt(plain: bytes) -> bytes:
    cipher = subprocess.run(["openssl", "enc", "-aes-128-ecb", "-K", KEY.hex(), "-nosalt"],
                            input=plain, capture_output=True, check=True).stdout
    return base64.b64encode(cipher)


def deep_arrays(n=DEEP):
    return "[" * n + "]" * n


def deep_objects(n=DEEP // 2):
    return '{"k":' * n + "1" + "}" * n


def entry(tag, elements):
    return '{"TypeName":"%s","Elements":[%s]}' % (tag, elements)


def record_doc(tag, id_, value_text):
    return "[" + entry(tag, '{"id":%d,"value":%s}' % (id_, json.dumps(value_text))) + "]"


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


huge_x = "x" * HUGE
deep_doc = deep_arrays()
deep_value_doc = "[" + entry("Server.Beads", '{"id":9999,"value":%s}' % deep_arrays()) + "]"
deep_record_doc = record_doc("Server.Beads", 9999, deep_arrays())
huge_record_doc = record_doc("Server.BeadSkin", 201, '{"Id":"%s"}' % huge_x)
huge_ints = "[" + entry("System.Int32", ",".join('{"id":%d,"value":%d}' % (i, i) for i in range(HUGE // 24))) + "]"

seeds = {
    "save_reader": {
        "deep_document": b"\x01" + deep_doc.encode(),
        "deep_value": b"\x03" + deep_value_doc.encode(),
        "deep_record_text": b"\x01" + deep_record_doc.encode(),
        "deep_file": b"\x00" + encrypt(deep_value_doc.encode()),
        "huge_record": b"\x01" + huge_record_doc.encode(),
        "huge_elements": b"\x01" + huge_ints.encode(),
    },
    "save_cipher": {
        "deep_document": encrypt(deep_value_doc.encode()),
        "huge_document": encrypt(huge_ints.encode()),
        "small_document": encrypt(b'[{"TypeName":"System.Int32","Elements":[{"id":1,"value":1}]}]'),
        "not_base64": b"not base64 at all",
    },
    "base64": {
        "huge_valid": base64.b64encode(huge_x.encode()),
        "huge_invalid": b"A" * (HUGE + 1),
        "small": b"cHJheWVyIGJlYWRz",
        "bad_padding": b"cHJheWVy=GJlYWRz",
    },
    "json_cursor": {
        "deep_arrays": deep_arrays(),
        "deep_objects": deep_objects(),
        "deep_cut": "[" * DEEP,
        "huge_string": json.dumps(huge_x),
        "huge_number": "1" * HUGE,
        "beyond_double": '{"a":1e400}',
        "document": deep_value_doc[:200] + "]",
    },
    "save_record_beads": {
        "deep": deep_arrays(),
        "deep_member": '{"Exp":' + deep_arrays() + "}",
        "huge_member": '{"Exp":["%s"]}' % huge_x,
        "plain": '{"Exp":[1,2,3,4],"Level":[5,6,7,8],"BeasMerit":[{"Uid":1,"Level":2,"Ad":3,"SkinId":201,"Index":0}]}',
        "escaped": '{\\"Exp\\":[1,2,3,4],\\"Level\\":[1,1,1,1],\\"BeasMerit\\":[{\\"Uid\\":7,\\"SkinId\\":201,\\"Index\\":0}]}"',
    },
    "save_record_skin": {
        "deep": deep_objects(),
        "deep_member": '{"Id":' + deep_arrays() + "}",
        "huge_member": '{"Id":"%s"}' % huge_x,
        "plain": '{"Id":201,"UnlockLevel":1,"UnlockAd":0,"proficiencyExp":0,"proficiencyStar":0,"SkinType":0}',
        "escaped": '{\\"Id\\":201,\\"UnlockLevel\\":1,\\"UnlockAd\\":0,\\"proficiencyExp\\":3,\\"proficiencyStar\\":1,\\"SkinType\\":0}"',
    },
    "settings_reader": {
        "deep": '{"a":' + deep_arrays() + "}",
        "deep_objects": deep_objects(),
        "huge_value": '{"store":{"clientId":"%s"}}' % huge_x,
        "beyond_double": '{"save":{"slot":1e400}}',
        "build": open(os.path.join(ROOT, "..", "..", "assets", "settings.json"), "rb").read(),
    },
    "template_reader": {
        "deep_children": '{"name":"N","children":[' * (DEEP // 25) + '{"name":"Leaf"}' + "]}" * (DEEP // 25),
        "deep_field": '{"name":"P","rect":' + deep_arrays() + "}",
        "huge_text": '{"name":"P","components":{"Text":{"text":"%s"}}}' % huge_x,
        "panel": open(os.path.join(ROOT, "..", "..", "assets", "Prefab", "UI", "Main", "SettingPanel.json"), "rb").read(),
    },
    "config_table": {
        "deep_row": "1=" + deep_arrays() + "\n2={\"id\":2}\n",
        "deep_member": "1={\"id\":" + deep_arrays() + "}\n",
        "huge_row": "1={\"id\":\"%s\"}\n" % huge_x,
        "many_rows": "".join("%d={\"id\":%d}\n" % (i, i) for i in range(HUGE // 16)),
    },
    "skeleton_json": {
        "deep": deep_arrays(),
        "deep_bones": '{"bones":[' + deep_objects() + "]}",
        "huge_name": '{"bones":[{"name":"%s"}]}' % huge_x,
    },
    "store_account_name": {
        "huge": huge_x,
        "huge_cjk": "功德" * (HUGE // 6),
        "plain": "tester",
        "quotes": "x'); DROP TABLE accounts; --",
        "controls": "a\x00b\x1fc\x7f",
    },
}

for target, files in seeds.items():
    for name, data in files.items():
        write(target, name, data)
